#pragma once
// The page's runs and batch actions on the GUI thread: the execute button
// (check, confirm, start the worker, progress, cancel, done, failed), the
// page's handles on fm_scan.db, the chunked fill of the grid from it, the
// on-demand text of visible rows, and the four grid-driven disk actions,
// whose engines (fm_batch_actions.h) report every item. While a run is
// under way the GUI thread holds no connection to the scan database, and
// clearing the list leaves the files alone, as the worker is writing them.
#include "file_extract/fm_run_actions.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

namespace brindle {

class FileManagePage;
class FmExecWorker;
class FmRenameReport;
struct FmBatchReport;
class SqliteConnection;
struct FmExecResult;

class FmRunController final : public QObject, public FmRunActions {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FmRunController)
public:
    static constexpr int FM_MAX_DISPLAY = 200000;
    static constexpr int FM_FILL_CHUNK = 20000;
    static constexpr int FM_CONTENT_CHARS = 32768;

    // `db_path` empty: fm_scan.db in the data folder.
    explicit FmRunController(FileManagePage& page, QString db_path = QString());
    ~FmRunController() override;

    // FmRunActions.
    void execute() override { _fm_execute(); }
    void cancel_scan() override { _fm_cancel_scan(); }
    void copy_by_keywords() override { _fm_copy_by_keywords(); }
    void new_folders() override { _fm_new_folders(); }
    void move_up() override { _fm_move_up(); }
    void rename_items() override { _fm_rename_items(); }
    void schedule_content_load() override { _fm_schedule_content_load(); }
    void stop_fill() override;
    void forget_loaded_content() override { fm_content_loaded_.clear(); }
    void close_and_delete_db() override;
    void cancel_and_wait_worker(int wait_ms) override;

    // Run control.
    void _fm_execute();
    void _fm_cancel_scan();
    void _fm_on_exec_done(const FmExecResult& result);
    void _fm_on_exec_failed(const QString& msg);
    void _fm_restore_buttons();
    bool busy() const { return fm_busy_; }
    FmExecWorker* worker() const;

    // Scan database handles.
    QString _fm_db_path();
    SqliteConnection* _fm_db_conn();
    void _fm_close_db();
    void _fm_delete_db();

    // Chunked fill; throws when the scan database cannot be read.
    void _fm_populate_from_db(int limit = FM_MAX_DISPLAY, bool read_content = false);
    void _fm_fill_more(int batch = FM_FILL_CHUNK);
    void _fm_fill_step();
    bool fill_pending() const { return fm_fill_rows_.has_value(); }
    // One record of the older whole-list fill.
    struct FmRecord {
        QString path, name, folder;
        std::optional<QString> content;
    };
    // The older fill: the whole list at once, cell by cell, each write
    // notifying the view, no chunks. Nothing calls it.
    void _fm_populate(const std::vector<FmRecord>& rows);

    // Visible content.
    void _fm_schedule_content_load();
    void _fm_load_visible_content();
    const QSet<int>& content_loaded() const { return fm_content_loaded_; }

    // Batch actions.
    void _fm_rename_items();
    void _fm_copy_by_keywords();
    void _fm_new_folders();
    void _fm_move_up();

private:
    struct FillRow {
        QString path, name, folder;
    };

    QStringList column0_list() const;
    QWidget* dialog_parent() const;
    void warn(const QString& text) const; // a "提示" box over the page
    // The source folder field as a folder that exists; empty after warning.
    QString source_or_warn() const;
    FmRenameReport show_rename_outcomes(const std::vector<int>& rows,
                                        const std::vector<std::pair<QString, QString>>& pairs,
                                        const FmBatchReport& report) const;

    FileManagePage& page_;
    QString fm_db_file_;
    std::unique_ptr<SqliteConnection> fm_db_conn_obj_;
    bool fm_busy_ = false;
    QPointer<FmExecWorker> fm_worker_;
    std::optional<std::vector<FillRow>> fm_fill_rows_;
    std::size_t fm_fill_idx_ = 0;
    bool fm_fill_cancel_ = false;
    bool fm_read_content_ = false;
    QSet<int> fm_content_loaded_;
};

} // namespace brindle
