#pragma once
// ExcelGrid: a stand-alone spreadsheet widget over QTableWidget items. It
// copies and pastes tab-separated text, clears, deletes rows, fills down,
// fills a block by dragging the 8x8 corner of the selection's bottom-right
// cell, and evaluates one-shot formulas: a cell text beginning with "=" is
// replaced by the display form of its value (SheetFormulaEvaluator). Every
// cellChanged costs one recalculation pass; the pass visits only the cells
// whose text begins with "=", kept in an index that follows the model, so
// its cost is the formula cells, not the table. Bulk commands write with
// signals blocked and recalculate once; fill down writes with them live.
// All evaluation of one command (an edit, a paste, a clear, a fill) shares
// one SheetPassBudget: the formula cells it does not reach in time show the
// bound's error text, keep their formula aside, and are evaluated again by
// the next command; a write into such a cell drops its formula.
// Key and mouse handlers log failures under "ExcelGrid.<handler>" and count
// the event as handled. GUI thread only.
#include "Calendar/core/widgets/edited_row_lift.h"
#include "file_extract/ui/grid_edit_commands.h"
#include "file_extract/sheet_formula_evaluator.h"
#include "file_extract/ui/grid_edit_commands.h"

#include <QTableWidget>

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <set>

namespace brindle {

class ExcelGrid : public QTableWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExcelGrid)
public:
    explicit ExcelGrid(int rows = 0, int cols = 0, QWidget* parent = nullptr);
    ~ExcelGrid() override;

    void copy_selection();
    void paste_clipboard();
    void clear_selection_cells();
    void delete_selected_rows();

    // Also learns when the delegate's editor closes (base is not virtual).
    void setItemDelegate(QAbstractItemDelegate* delegate);

    void fill_down();
    // Whole values as exact integers, others in the shortest round-trip
    // form; throws std::domain_error for an infinity or not-a-number.
    static QString _fmt_num(double v);
    void _fill_rect(int src_top, int src_left, int src_bottom, int src_right, int tgt_bottom, int tgt_right);

    void on_cell_changed(int r, int c);
    void _recalculate();

    // The budget of each command's evaluation: what is left of 100 ms goes
    // to writing and painting the results, with room for a busy machine.
    static constexpr std::int64_t kPassUnits = SheetFormulaEvaluator::kWorkBudget;
    static constexpr std::chrono::milliseconds kPassTime{60};
    void set_pass_budget(std::int64_t units, std::chrono::milliseconds time);
    // Formula cells past the last command's budget, (row, column) to formula.
    const std::map<std::pair<int, int>, QString>& deferred_formulas() const { return deferred_formulas_; }

    // A host that compresses its rows turns row lifting on with both heights.
    void set_row_heights(int natural, int compact);
    int edit_row() const { return row_lift_.row(); }
    bool fill_dragging() const { return fill_drag_; }
    void set_menu_runner(GridMenuRunner runner) { menu_runner_ = std::move(runner); }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class Cells : public SheetCells {
    public:
        explicit Cells(const ExcelGrid& grid) : grid_(grid) { }
        int row_count() const override { return grid_.rowCount(); }
        int column_count() const override { return grid_.columnCount(); }
        bool cell_text(int row, int col, QString& out) const override;

    private:
        const ExcelGrid& grid_;
    };

    class PassScope;

    void _fm_on_editor_closed();
    bool run_edit_command(GridEditCommand command);
    QString cell_text(int row, int col) const;
    void write_cell(int row, int col, const QString& text);
    void track_formulas(const QModelIndex& top_left, const QModelIndex& bottom_right);
    void shift_formula_rows(int first, int count);
    void rebuild_formula_index();
    void forget_overwritten_deferral(int row, int col);
    void restore_deferred_formulas();
    // The text to show for a formula cell of this pass; a cell past the
    // budget keeps its formula aside and shows the bound's error text.
    QString pass_result(int row, int col, const QString& formula);

    bool fill_drag_ = false;
    std::optional<std::array<int, 4>> fill_start_;   // top, left, bottom, right
    std::optional<std::pair<int, int>> fill_target_; // row, column
    EditedRowLift row_lift_;
    GridMenuRunner menu_runner_ = exec_grid_menu;
    Cells cells_{*this};
    SheetFormulaEvaluator evaluator_{cells_};
    std::set<std::pair<int, int>> formula_cells_; // (row, column), row-major
    std::map<std::pair<int, int>, QString> deferred_formulas_;
    std::optional<SheetPassBudget> pass_budget_; // while a command evaluates
    std::int64_t pass_units_ = kPassUnits;
    std::chrono::milliseconds pass_time_ = kPassTime;
    QMetaObject::Connection editor_closed_;
    bool results_indexed_ = false; // set while a pass announces its results
};

} // namespace brindle
