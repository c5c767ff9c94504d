#pragma once
// The result list of the file-search page: four columns (name, folder,
// size, time) that always fill the visible width (size and time fixed at
// 108/150 px or where the user dragged them, name and folder sharing the
// rest 3:2), its own stable sort by stored values that keeps the selection,
// current cell and scroll position, drag-out of the files from the name and
// folder columns, and a compact row raised only while its name is edited.
// GUI thread only.
#include "Calendar/core/widgets/edited_row_lift.h"

#include <QKeyEvent>
#include <QMap>
#include <QPersistentModelIndex>
#include <QSet>
#include <QTableWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brindle {

class ResultTable : public QTableWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultTable)
public:
    static constexpr int _NAME_RATIO = 3;
    static constexpr int _DIR_RATIO = 2;
    static constexpr int _MIN_FLEX_W = 40;
    static constexpr int _MIN_FIXED_W = 46;

    explicit ResultTable(QWidget* parent = nullptr);

    // The four widths a fit gives for viewport width `vw`; `manual` holds
    // the dragged columns (already cleaned).
    static std::array<int, 4> _fit_widths(int vw, const QMap<int, int>& manual, std::optional<int> user_size_w,
                                          std::optional<int> user_mtime_w, int fixed_size_w = 108,
                                          int fixed_mtime_w = 150);
    void _apply_columns(bool reset_ratio = false);
    void _on_section_resized(int logical_index, int old_size, int new_size);
    void _apply_columns_on_resize();
    // Puts back stored widths as the table's own change; `user` holds the
    // columns the user had dragged and their widths.
    void restore_widths(const std::array<int, 4>& widths, const QMap<int, int>& user);
    // The columns the user dragged, with their widths.
    QMap<int, int> user_widths() const { return user_widths_; }
    // A header resize now is the user's drag: the left button is held and
    // no fit or restore of the table's own runs.
    bool resize_by_user() const;

    // The window's deferral (0 ms, key "fs_result_cols") and its search-row
    // pin; without a deferral a resize refits at once without the pin.
    using DeferHook = std::function<void(double, std::function<void()>, const QString&)>;
    void set_window_hooks(DeferHook defer, std::function<void()> sync_row);
    // Whether the left mouse button is held (tests replace it).
    void set_left_button_held(std::function<bool()> held) { left_button_held_ = std::move(held); }

    // (type, number, text): numbers (type 0) order before texts (type 1).
    struct SortKey {
        int type = 1;
        double number = 0.0;
        QString text;
        bool operator<(const SortKey& o) const;
    };
    static SortKey _sort_key(int column, const QTableWidgetItem* item);
    // Hides the base sort: the only way the rows are reordered.
    void sortItems(int column, Qt::SortOrder order = Qt::AscendingOrder);
    // True while a sort sets the header's arrow: the header's signal then
    // echoes that sort and asks for none.
    bool setting_sort_indicator() const { return setting_indicator_; }

    // Holds painting off across a refresh pass; sorts and row edits inside
    // it leave painting to the pass's end.
    void freeze_updates();
    void thaw_updates();
    bool updates_frozen() const { return suppress_updates_; }

    // --- the picked files ---
    // The paths the user selected, in the order picked. They are kept by
    // path, never by row: the page's own passes (refills, live rows, sorts)
    // hold them, and the end of a pass selects their rows again wherever
    // they moved. Every action works on these.
    QStringList picked_paths() const { return picked_; }
    // A pass of the page's own begins: the selection changes it makes are
    // not the user's, and the pick stays as it is.
    void hold_pick() { pick_held_ = true; }
    // A new query: nothing is picked any more.
    void forget_pick();
    // The pass is over: the picked rows shown are selected again (nothing
    // else), the current cell back on its file; picks no longer shown drop.
    void restore_pick();
    bool pick_held() const { return pick_held_; }
    // A picked item was renamed in place.
    void rename_picked(const QString& old_path, const QString& new_path);

    // --- the name being edited ---
    bool editing_name() const { return state() == QAbstractItemView::EditingState; }
    // The open editor's text goes to its cell, as when it loses the focus,
    // and the editor closes: for rows about to go.
    void commit_open_edit();

signals:
    // The picked files changed: the user picked others, or a pass no longer
    // lists some of them.
    void pick_changed();
    // The name editor closed, its text committed or given up.
    void name_edit_closed();
    // A name typed for a file the list no longer holds was not used (path key).
    void name_edit_lost(const QString& path_key);
    // A double click beside the name of a picked file not listed yet: it is
    // opened as a double click on its row would.
    void picked_file_opened();

public:
    QMimeData* mimeData(const QList<QTableWidgetItem*>& items) const override;
    void _restore_edit_row();
    // Rows are drawn compact; the one being edited is raised to fit its editor.
    EditedRowLift& row_lift() { return row_lift_; }

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void startDrag(Qt::DropActions supported) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void select_name_stem(const QModelIndex& index);
    void take_pick_from_selection();
    // The pick becomes `paths`; its change is told.
    void set_pick(const QStringList& paths, std::optional<QString> current);
    // Selects the rows of the picked paths now in the table; returns their keys.
    QSet<QString> select_picked_rows();
    // The path of the row the last painted picture shows at viewport height
    // `y`; empty below the last row.
    QString painted_path_at(int y) const;
    // A press lands on the picture the user sees, which a frozen table (or
    // one whose rows changed since its last paint) no longer matches: the
    // file shown there is picked, and a frozen table shows its rows as they
    // are now. True when the press is spent that way (the rows moved under
    // it); false when the row under it shows that file and the press goes on
    // as usual.
    bool press_on_painted_picture(const QMouseEvent& press);
    // The current row shows the picked file the pick's current one names.
    bool current_is_picked() const;
    // A double click whose press was spent acts on the picked file's row in
    // `column`, as a double click there would, or waits for that row.
    void double_click_on_picked(int column);
    // A double click on the file its press went to, whose row a pass has
    // put anew since: the view would take it for a new press. True when it
    // is handled as the double click it is.
    bool double_click_on_relisted_row(const QMouseEvent& click);
    // The edit key came while the picked file was not listed (a pass took
    // its row away): its editor opens once the pass lists it, and takes
    // the keys typed meanwhile; when it does not, that is told.
    void open_edit_when_listed();

    std::optional<int> user_size_w_;
    std::optional<int> user_mtime_w_;
    QMap<int, int> user_widths_;
    bool reapplying_ = false;
    bool programmatic_ = false; // the table sets widths itself
    bool setting_indicator_ = false;
    bool suppress_updates_ = false;
    int press_col_ = -1;
    bool drag_suspended_ = false;
    DeferHook defer_hook_;
    std::function<void()> sync_row_hook_;
    std::function<bool()> left_button_held_;
    bool sync_guard_ = false;
    EditedRowLift row_lift_;
    QStringList picked_;
    std::optional<QString> picked_current_; // path key
    int picked_column_ = 0;
    bool pick_held_ = false;
    bool user_input_ = false;    // the user's mouse or key event is being handled
    bool dropped_press_ = false; // its release and context menu go too
    bool spent_press_ = false;   // the last press picked by hand: its double click follows it
    // The cell and file (path key) the last press went to the view on.
    QPersistentModelIndex pressed_cell_;
    QString pressed_key_;
    bool restoring_pick_ = false;
    struct PaintedRow {
        int top = 0;
        int bottom = 0;
        QString path;
    };
    std::vector<PaintedRow> painted_rows_;    // what the screen shows, as last painted
    QPersistentModelIndex edited_;            // the name cell of the open editor
    std::optional<QString> edit_when_listed_; // path key of the file whose editor waits for its row
    std::vector<std::unique_ptr<QKeyEvent>> keys_for_editor_;
};

// How much of a name the rename editor selects: up to its last dot, all of
// a folder's name and of a name whose only dot leads it.
int _rename_stem_length(const QString& name, bool is_dir);

} // namespace brindle
