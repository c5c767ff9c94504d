#pragma once
// The file-management tool page ("文件提取"): source and target folder
// fields, the run options, the run and batch buttons, the spreadsheet-like
// grid and a status line. The page owns the grid's column layout, its
// settings file, rename-on-edit of the name column, the link column's
// opening, clearing, and the workbook import and export. The scan run and
// the batch actions come through FmRunActions (FmRunController).
#include "Calendar/core/json_io.h"
#include "Calendar/core/unreadable_file_guard.h"
#include "file_extract/fm_column_layout.h"
#include "file_extract/fm_rename_report.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace brindle {

class FMTableModel;
class FMTableView;
class FmRunActions;
struct ToolPageStyle;

// What the page needs of the main window; tests give their own.
struct FileManagePageHost {
    QString settings_file;
    QString accent = QStringLiteral("#000000"); // the tools accent text colour
    std::function<Json()> load_column_widths = [] { return Json(); };
    std::function<void(const Json&)> save_column_widths = [](const Json&) {};
    // Keyed deferral of the main window; empty: run after `ms` on a timer.
    std::function<void(int ms, std::function<void()> fn, const QString& key)> defer;
    std::function<Qt::MouseButtons()> mouse_buttons; // empty: the application's
    std::function<QPoint()> cursor_pos;              // empty: QCursor::pos
    // Opens a file or folder with its program; throws std::exception on failure.
    std::function<void(const QString& path)> shell_open;
    QObject* timer_parent = nullptr; // owner of the page's timers
};

// What the constructor builds: the whole page, or only the folder fields,
// options and buttons, the grid, status and settings left to build_rest()
// on a later turn so that no one turn holds the window for the whole page.
enum class FmPageBuild { whole, fields_first };

class FileManagePage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileManagePage)
public:
    static constexpr int FM_MAX_DISPLAY = 200000;
    static const QStringList& fm_columns();

    explicit FileManagePage(FileManagePageHost host, QWidget* parent = nullptr, FmPageBuild build = FmPageBuild::whole);
    ~FileManagePage() override;
    // The rest of a page made with fields_first. Once only; the page is used
    // after it.
    void build_rest();

    // The widgets and timers the page has built, for the run actions, the
    // window's styling and the tests; the pointers stay the page's.
    struct Widgets {
        FMTableView* fm_grid = nullptr;
        FMTableModel* fm_model = nullptr;
        QLabel* fm_status = nullptr;
        QLineEdit* fm_src_edit = nullptr;
        QPushButton* fm_src_toggle_btn = nullptr;
        QLineEdit* fm_dst_edit = nullptr;
        QPushButton* fm_dst_toggle_btn = nullptr;
        QComboBox* fm_opt_rename = nullptr;
        QComboBox* fm_opt_mode = nullptr;
        QComboBox* fm_opt_copy = nullptr;
        QComboBox* fm_opt_read = nullptr;
        QPushButton* fm_exec_btn = nullptr;
        QPushButton* fm_cancel_btn = nullptr;
        QTimer* fm_content_timer = nullptr;
        QTimer* fm_fill_timer = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

    FmRunActions& run_actions() { return *run_actions_; }

    // Settings and path fields.
    void _fm_save_settings();
    void _fm_src_toggle();
    void _fm_dst_toggle();

    // Columns.
    void _fm_schedule_columns();
    void _fm_ensure_columns();
    // A resize of fm_grid itself, routed here by the application-wide event
    // filter: refits the columns, then reloads the visible texts.
    void _fm_grid_resized();
    void _fm_add_column();
    const FmColumnLayout& column_layout() const { return layout_; }

    // Workbook.
    void import_from(const QString& path);
    void export_to(const QString& path);

    // Cells.
    void _fm_cell_clicked(int row, int col);
    void _fm_clear_grid();

    // Restyles the page's own widgets (labels, status, grid and headers) in
    // `style`; the grid's rows follow its font by themselves.
    void restyle(const ToolPageStyle& style);

private:
    // Marks the page's own writes into the grid, so rename-on-edit ignores them.
    class Syncing {
    public:
        explicit Syncing(bool& flag) : flag_(flag) { flag_ = true; }
        ~Syncing() { flag_ = false; }
        Syncing(const Syncing&) = delete;
        Syncing& operator=(const Syncing&) = delete;

    private:
        bool& flag_;
    };

    void build_fields();
    QWidget* build_row1();
    QWidget* build_row2();
    QWidget* build_row3();
    void build_grid();
    void fit_rows_to_font();
    void style_grid(const QString& text);
    void toggle_field(QLineEdit* edit, QPushButton* button);
    void browse_into(QLineEdit* edit, const QString& title);
    void defer(int ms, std::function<void()> fn, const QString& key);
    void persist_columns();

    void _fm_load_settings();
    void _fm_browse_src();
    void _fm_browse_dst();
    void _fm_on_section_resized(int index, int old_size, int new_size);
    void _fm_import_excel();
    void _fm_export_excel();
    void _fm_highlight_changed();
    void _fm_on_name_edited(const QModelIndex& top_left);
    // A change of texts that begins in the name column: every row of it is
    // synchronised (a fill or spread paste writes them as one batch), and
    // a change of more than one row is reported as one.
    void _fm_on_names_changed(const QModelIndex& top_left, const QModelIndex& bottom_right, const QList<int>& roles);
    // A fill down, paste or clear renames row by row: its rows are reported
    // together when it ends.
    void _fm_cell_writes_began();
    void _fm_cell_writes_ended();

    Widgets ui_;

    FileManagePageHost host_;
    std::unique_ptr<FmRunActions> run_actions_;
    FmColumnLayout layout_;
    bool fm_resizing_ = false;
    bool fm_syncing_ = false;
    std::optional<FmRenameReport> cell_writes_report_;
    QList<QLabel*> labels_;
    UnreadableFileGuard settings_guard_; // file_manage_settings.json
};

} // namespace brindle
