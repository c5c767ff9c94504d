#pragma once
// The file-management grid: a QTableView over an FMTableModel with a small
// table-widget-style facade (item, setItem, rowCount, insertRow, ...), the
// spreadsheet commands (copy, paste, fill down, clear, delete rows), a fill
// handle on the selection's bottom-right corner (drag to copy or, with Ctrl,
// continue a series; double-click to fill down along the data) and a row
// that grows to the natural height while one of its cells is edited.
// Positions needed on every paint or move come from the selection's ranges,
// never from its cells. Event handlers log failures under
// "FMTableView.<handler>" and count the event as handled. GUI thread only.
#include "Calendar/core/widgets/edited_row_lift.h"
#include "file_extract/fm_cell.h"
#include "file_extract/fm_fill_geometry.h"
#include "file_extract/fm_table_model.h"
#include "file_extract/ui/grid_edit_commands.h"

#include <QTableView>

#include <functional>
#include <optional>

class QMenu;

namespace brindle {

struct FillDragState {
    SelectionBounds bounds;
    std::optional<int> trow;
    std::optional<int> tcol;
    bool ctrl = false;
};

class FMTableView : public QTableView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FMTableView)
public:
    explicit FMTableView(QWidget* parent = nullptr);
    ~FMTableView() override;

    using QTableView::edit;
    void setModel(QAbstractItemModel* model) override;
    // Also learns when the delegate's editor closes (base is not virtual).
    void setItemDelegate(QAbstractItemDelegate* delegate);

    FMTableModel* fm_model() const;

    // Facade.
    std::optional<FMCell> item(int row, int col) const;
    void setItem(int row, int col, const FMCell* item);
    int rowCount() const;
    int columnCount() const;
    void insertRow(int row);
    void insertColumn(int col);
    void setHorizontalHeaderLabels(const QStringList& labels);
    void setHorizontalHeaderItem(int col, const QString* text); // null: empty title
    void setRowCount(int n);
    void clearContents();
    QRect visualItemRect(const FMCell* item) const;

    // Whether an editor is open over `index` (the delegate paints it white).
    bool is_editing(const QModelIndex& index) const;

    std::optional<SelectionBounds> _sel_bounds() const;
    std::optional<SelectionBounds> _fm_sel_bounds_cheap() const;
    std::optional<QRect> _fm_fill_handle_rect() const;
    void _fm_fill_apply(const SelectionBounds& bounds, std::optional<int> trow, std::optional<int> tcol, bool ctrl);
    void _fm_commit_writes(std::vector<CellWrite> writes);
    void _fm_fill_auto_down(bool ctrl);

    void copy_selection();
    void paste_clipboard();
    void fill_down();
    void clear_selection_cells();
    void delete_selected_rows();

    void set_row_heights(int natural, int compact);
    int natural_row_h() const { return row_lift_.natural(); }
    int compact_row_h() const { return row_lift_.compact(); }
    const std::optional<FillDragState>& fill_drag() const { return fm_fill_drag_; }
    // Counts paint passes: the delegate summarises the selection once per pass.
    quint64 paint_generation() const { return paint_generation_; }

    // Test seam: shows the context menu and returns the chosen action
    // (default: the modal QMenu::exec at `pos`).
    using MenuRunner = GridMenuRunner;
    void set_menu_runner(MenuRunner runner) { menu_runner_ = std::move(runner); }

signals:
    void itemSelectionChanged();
    void cellClicked(int row, int column);
    // Around fill down, paste and clear, which write their cells one by one.
    void cell_writes_began();
    void cell_writes_ended();
    // The grid's own font changed (a new application font reached it).
    void font_changed();

protected:
    void changeEvent(QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    class CellByCell;

    void _fm_on_editor_closed();
    // Runs a shared key or menu command; false for none.
    bool run_edit_command(GridEditCommand command);
    std::vector<std::pair<int, int>> selected_cells() const;
    void paint_fill_overlay();

    EditedRowLift row_lift_;
    std::optional<FillDragState> fm_fill_drag_;
    bool fm_fill_hover_ = false;
    MenuRunner menu_runner_;
    quint64 paint_generation_ = 0;
    QMetaObject::Connection editor_closed_;
    QMetaObject::Connection selection_changed_;
};

} // namespace brindle
