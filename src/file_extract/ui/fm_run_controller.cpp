#include "file_extract/ui/fm_run_controller.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/qt_alive.h"
#include "Calendar/core/sqlite_checkpoint.h"
#include "Calendar/core/sqlite_connection.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "file_extract/ui/file_manage_page.h"
#include "file_extract/fm_exec_worker.h"
#include "file_extract/fm_folder_text.h"
#include "file_extract/ui/file_manage_page.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace brindle {

namespace fm_run_controller_detail {

const QString kBusyText = QStringLiteral("文件处理正在进行中，请先等待完成或点「取消」停止。");

} // namespace fm_run_controller_detail

FmRunController::FmRunController(FileManagePage& page, QString db_path) : page_(page), fm_db_file_(std::move(db_path))
{
    connect(page_.widgets().fm_fill_timer, &QTimer::timeout, this, [this] { _fm_fill_step(); });
    connect(page_.widgets().fm_content_timer, &QTimer::timeout, this, [this] { _fm_load_visible_content(); });
}

FmRunController::~FmRunController()
{
    // A worker still busy past the window's wait is let go rather than
    // destroyed running; it touches nothing of the page.
    if (_qt_alive(fm_worker_) && fm_worker_->isRunning()) {
        fm_worker_->cancel();
        fm_worker_->requestInterruption();
        if (!fm_worker_->wait(2000))
            fm_worker_->setParent(nullptr);
    }
}

QWidget* FmRunController::dialog_parent() const
{
    return page_.window();
}

void FmRunController::_fm_execute()
{
    using namespace fm_run_controller_detail;
    const QString src = fm_folder_text(page_.widgets().fm_src_edit->text());
    if (src.isEmpty() || !QFileInfo(src).isDir()) {
        ZhMessageBox::warning(dialog_parent(), QStringLiteral("提示"),
                              QStringLiteral("请先填写有效的原文件路径（文件夹）"));
        return;
    }
    const QString dst = fm_folder_text(page_.widgets().fm_dst_edit->text());
    const bool rename = page_.widgets().fm_opt_rename->currentText() == QStringLiteral("是");
    const QString mode = page_.widgets().fm_opt_mode->currentText();
    const bool copy = page_.widgets().fm_opt_copy->currentText() == QStringLiteral("是");
    if (rename
        && ZhMessageBox::question(dialog_parent(), QStringLiteral("确认"),
                                  QStringLiteral("将按文件夹名重命名文件，此操作会修改磁盘上的文件名，确定继续？"),
                                  QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return;
    if (fm_busy_ || (_qt_alive(fm_worker_) && fm_worker_->isRunning())) {
        ZhMessageBox::information(dialog_parent(), QStringLiteral("提示"), kBusyText);
        return;
    }
    stop_fill();
    fm_read_content_ = false;
    page_.widgets().fm_content_timer->stop();

    fm_busy_ = true;
    page_.widgets().fm_exec_btn->setEnabled(false);
    page_.widgets().fm_cancel_btn->setEnabled(true);
    for (QComboBox* combo : {page_.widgets().fm_opt_rename, page_.widgets().fm_opt_mode, page_.widgets().fm_opt_copy,
                             page_.widgets().fm_opt_read})
        combo->setEnabled(false);
    const QString db_path = _fm_db_path();
    _fm_close_db();
    _fm_delete_db();
    page_.widgets().fm_status->setText(QStringLiteral("正在后台扫描文件…（已处理 0 项，可随时点「取消」停止）"));

    auto* worker = new FmExecWorker(db_path, src, mode, rename, copy, dst.isEmpty() ? src : dst, this);
    fm_worker_ = worker;
    connect(worker, &FmExecWorker::progress, this, [this](qint64 n) {
        page_.widgets().fm_status->setText(QStringLiteral("正在后台扫描文件…（已处理 %1 项）").arg(n));
    });
    connect(worker, &FmExecWorker::stage, this,
            [this](const QString& text) { page_.widgets().fm_status->setText(text); });
    connect(worker, &FmExecWorker::done, this, [this](const FmExecResult& r) { _fm_on_exec_done(r); });
    connect(worker, &FmExecWorker::failed, this, [this](const QString& msg) { _fm_on_exec_failed(msg); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    start_thread(worker);
}

FmExecWorker* FmRunController::worker() const
{
    return fm_worker_.data();
}

void FmRunController::_fm_cancel_scan()
{
    if (!_qt_alive(fm_worker_) || !fm_worker_->isRunning())
        return;
    if (fm_worker_->phase() != 0) {
        page_.widgets().fm_status->setText(QStringLiteral("正在执行重命名/复制等后续步骤，无法中途取消…"));
        return;
    }
    fm_worker_->cancel();
    page_.widgets().fm_status->setText(QStringLiteral("正在取消扫描…（处理完当前批次即停止）"));
}

void FmRunController::_fm_on_exec_done(const FmExecResult& result)
{
    const bool read = page_.widgets().fm_opt_read->currentText() == QStringLiteral("是");
    QString not_shown;
    try {
        _fm_populate_from_db(FM_MAX_DISPLAY, read);
    } catch (const std::exception& e) {
        _log_exc(QStringLiteral("_fm_on_exec_done.populate"));
        not_shown = QString::fromUtf8(e.what());
    } catch (...) {
        _log_exc(QStringLiteral("_fm_on_exec_done.populate"));
        not_shown = QStringLiteral("未知错误");
    }
    const qint64 total = result.total;
    const qint64 shown = std::min<qint64>(total, FM_MAX_DISPLAY);
    QString summary;
    if (result.cancelled) {
        summary = QStringLiteral("已取消：扫描到 %1 项（显示前 %2 条）").arg(total).arg(shown);
    } else {
        summary = QStringLiteral("完成：共 %1 项（显示前 %2 条）").arg(total).arg(shown);
        if (result.renamed != 0)
            summary += QStringLiteral("（已重命名 %1 个文件）").arg(result.renamed);
        if (result.copied != 0)
            summary += QStringLiteral("（已复制 %1 个文件）").arg(result.copied);
    }
    // The count is the scan's; the grid must not seem to hold it.
    if (!not_shown.isEmpty())
        summary += QStringLiteral("；但结果未能显示到列表：%1").arg(not_shown);
    page_.widgets().fm_status->setText(summary);
    _fm_close_db();
    _sqlite_checkpoint_truncate(_fm_db_path());
    _fm_restore_buttons();
}

void FmRunController::_fm_on_exec_failed(const QString& msg)
{
    page_.widgets().fm_status->setText(QStringLiteral("执行失败：%1").arg(msg));
    _fm_restore_buttons();
    ZhMessageBox::warning(dialog_parent(), QStringLiteral("执行失败"), msg);
}

void FmRunController::_fm_restore_buttons()
{
    fm_busy_ = false;
    fm_worker_ = nullptr;
    page_.widgets().fm_exec_btn->setEnabled(true);
    page_.widgets().fm_cancel_btn->setEnabled(false);
    for (QComboBox* combo : {page_.widgets().fm_opt_rename, page_.widgets().fm_opt_mode, page_.widgets().fm_opt_copy,
                             page_.widgets().fm_opt_read})
        combo->setEnabled(true);
    try {
        page_._fm_save_settings();
    } catch (const std::exception& e) {
        _log_exc(QStringLiteral("FmRunController._fm_restore_buttons"));
        // After the run's outcome, which the status line already holds.
        const QString outcome = page_.widgets().fm_status->text();
        const QString not_saved = setting_not_saved_line(QStringLiteral("路径与选项"), e);
        page_.widgets().fm_status->setText(outcome.isEmpty() ? not_saved : outcome + QStringLiteral("；") + not_saved);
    }
}

void FmRunController::cancel_and_wait_worker(int wait_ms)
{
    if (!_qt_alive(fm_worker_) || !fm_worker_->isRunning())
        return;
    fm_worker_->cancel();
    fm_worker_->requestInterruption();
    fm_worker_->wait(wait_ms);
}

void FmRunController::close_and_delete_db()
{
    _fm_close_db();
    // The worker may be writing the files: deleting them now would corrupt it.
    if (!fm_busy_)
        _fm_delete_db();
}

QString FmRunController::_fm_db_path()
{
    if (fm_db_file_.isEmpty())
        fm_db_file_ = QDir(data_dir()).filePath(QStringLiteral("fm_scan.db"));
    return fm_db_file_;
}

SqliteConnection* FmRunController::_fm_db_conn()
{
    if (fm_db_conn_obj_)
        return fm_db_conn_obj_.get();
    const QString path = _fm_db_path();
    if (!QFileInfo::exists(path))
        return nullptr;
    fm_db_conn_obj_ = SqliteConnection::open(path, 5.0);
    return fm_db_conn_obj_.get();
}

void FmRunController::_fm_close_db()
{
    fm_db_conn_obj_.reset();
}

void FmRunController::_fm_delete_db()
{
    const QString path = _fm_db_path();
    _fm_close_db();
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

} // namespace brindle

#include "moc_fm_run_controller.cpp"
