#pragma once
// The result actions of the file-search page: check marks and the one batch
// path list every action works on (checked rows in table order, then the
// selected rows, each path once), rename in place, open, reveal, clipboard
// copy and cut, delete to the trash, the properties box and the result
// table's context menu. Shell actions are fire-and-forget on background
// threads. Whatever looks at the disk (a rename, a move to the trash, the
// properties, and the check that the picked items are still there before
// any action) waits its turn in the page's line of file operations off the
// GUI thread (file_op_line.h), and what it found or did is shown when it is
// done; everything else runs on the GUI thread.
// Outside effects (shell, trash, menu) can be replaced, for tests.
#include <QObject>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QPoint;
class QPushButton;
class QTableWidgetItem;
class QWidget;

namespace brindle {

class FileOpLine;
class ResultActionsPage;
class ResultTable;
struct RenameOnDisk;

class ResultActions : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultActions)
public:
    explicit ResultActions(ResultActionsPage& page, QObject* parent = nullptr);

    // Enables and connects the side bar buttons these actions serve, and the
    // result table's signals.
    void wire(const QList<QPushButton*>& buttons);

    // --- checked set and batch selection ---
    QStringList _selected_paths() const;
    void _on_result_item_changed(QTableWidgetItem* item);
    void _refresh_checked_status();
    void _clear_checked_results();
    void _select_all_results();

    // --- rename in place ---
    void _on_result_double_clicked(QTableWidgetItem* item);
    void _on_result_cell_changed(int row, int col);

    // --- open, reveal, context menu ---
    void _open_selected_file();
    // Why an open came to nothing, shown in Chinese; the reasons that come in
    // before the box shows share it.
    void _report_open_failure(const QString& why);
    void _reveal_selected_file();
    void _fs_result_ctx_menu(const QPoint& pos);

    // --- clipboard, trash, properties ---
    void _clipboard_copy(bool cut);
    bool _copy_files_to_clipboard(const QStringList& paths, bool cut);
    void _delete_selected();
    int _fs_drop_deleted_rows(const QStringList& paths);
    void _show_file_properties();
    static QString _file_properties_text(const QString& p);

    // Outside effects.
    using PathEffect = std::function<void(const QString&)>;
    // Opens one path; default _safe_shell_open, failures reported.
    void set_shell_open(PathEffect open) { shell_open_ = std::move(open); }
    // Shows one path in its folder; default _reveal_path, failures reported.
    void set_reveal(PathEffect reveal) { reveal_ = std::move(reveal); }
    // Moves one path to the trash; 0 or the system's error number.
    void set_trash_one(std::function<int(const QString&)> trash) { trash_one_ = std::move(trash); }
    // Makes the trash usable before anything moves; empty, or the Chinese
    // reason it cannot be.
    void set_prepare_trash(std::function<QString()> prepare) { prepare_trash_ = std::move(prepare); }
    // Whether a path is gone from the disk, asked off the GUI thread before
    // an action; default an lstat.
    void set_gone_from_disk(std::function<bool(const QString&)> gone) { gone_from_disk_ = std::move(gone); }
    // Runs the context menu at a global point; default QMenu::exec.
    void set_run_menu(std::function<QAction*(QMenu*, const QPoint&)> run) { run_menu_ = std::move(run); }
    // No file operation is on its way, and the last one's result is shown.
    bool file_ops_idle() const;

signals:
    // The file operations on their way have all been shown.
    void file_ops_settled();

private:
    // Puts every row's mark in `state` as one change of the mark column;
    // `on_path` sees each row's path.
    void set_all_check_marks(Qt::CheckState state, const std::function<void(const QString&)>& on_path = {});
    QWidget* dialog_parent() const;
    void set_status(const QString& text) const;
    // Runs `act` on the GUI thread with those of the `picked` paths still on
    // disk, once the line of file operations has looked at them; the ones
    // gone are named in one box titled `title`, and with none left `act` does
    // not run. With none picked it asks for a pick at once
    // ("请先选择要<verb>的文件或文件夹。").
    void act_on_paths(const QStringList& picked, const QString& verb, const QString& title,
                      const std::function<void(const QStringList&)>& act);
    void report_gone(const QStringList& gone, const QString& verb, const QString& title) const;
    void open_paths(const QStringList& paths);
    void delete_paths(const QStringList& paths);
    void restore_cell_text(QTableWidgetItem* cell, const QString& text);
    // What the disk made of a rename of the row's item, shown.
    void finish_rename(int row, const QString& old_path, const QString& old_name, const QString& new_name,
                       const RenameOnDisk& done);
    // The name cell of `path`, looked for at `row` first.
    static QTableWidgetItem* row_of_path(ResultTable& t, int row, const QString& path);
    // What reached the trash of `paths`, and the first refusal, shown.
    void finish_delete(const QStringList& paths, const QStringList& gone, int first_error, const QString& first_failed);

    ResultActionsPage& page_;
    QStringList open_failures_;
    bool renaming_guard_ = false; // the rename's own cell edits are not the user's
    PathEffect shell_open_;
    PathEffect reveal_;
    std::function<int(const QString&)> trash_one_;
    std::function<QString()> prepare_trash_;
    std::function<bool(const QString&)> gone_from_disk_;
    std::function<QAction*(QMenu*, const QPoint&)> run_menu_;
    FileOpLine* file_ops_;
};

// A name the user typed is refused when it would leave its folder or name
// the folder itself: empty, ".", "..", or holding "/" or "\".
bool _rename_name_refused(const QString& name);

} // namespace brindle
