#include "file_extract/fm_exec_worker.h"

#include "Calendar/core/crash_log.h"
#include "file_extract/fm_scan_db.h"
#include "file_extract/fm_scan_passes.h"

#include <exception>

namespace brindle {

FmExecWorker::FmExecWorker(QString db_path, QString src, QString mode, bool rename, bool copy, QString dst,
                           QObject* parent)
    : GuardedThread(parent), db_path_(std::move(db_path)), src_(std::move(src)), mode_(std::move(mode)),
      rename_(rename), copy_(copy), dst_(std::move(dst))
{
    qRegisterMetaType<FmExecResult>();
}

void FmExecWorker::cancel()
{
    if (phase_.load() == 0)
        cancel_.store(true);
}

bool FmExecWorker::stop_requested() const
{
    return isInterruptionRequested();
}

void FmExecWorker::work()
{
    try {
        FmExecResult result;
        result.total = _fm_build_index_db(
            db_path_, src_, mode_, [this](qint64 n) { emit progress(n); },
            [this] { return cancel_.load() || stop_requested(); });
        if (cancel_.load() || stop_requested()) {
            result.cancelled = true;
            emit done(result);
            return;
        }
        auto stop = [this] { return stop_requested(); };
        if (rename_) {
            phase_.store(1);
            emit stage(QStringLiteral("正在按文件夹名重命名文件…"));
            const FmPassResult renamed = _fm_rename_db_at(db_path_, stop);
            result.renamed = renamed.done;
            if (renamed.stopped) {
                emit failed(QStringLiteral("已停止：重命名了 %1 个文件").arg(renamed.done));
                return;
            }
        }
        if (copy_ && !dst_.isEmpty()) {
            phase_.store(2);
            emit stage(QStringLiteral("正在复制全部文件到目标目录…"));
            const FmPassResult copied = _fm_copy_db_at(db_path_, dst_, stop);
            result.copied = copied.done;
            if (copied.stopped) {
                emit failed(QStringLiteral("已停止：复制了 %1 个文件").arg(copied.done));
                return;
            }
        }
        emit done(result);
    } catch (const std::exception& e) {
        emit failed(QString::fromUtf8(e.what()));
    } catch (...) {
        _log_exc(QStringLiteral("FmExecWorker.work"));
        emit failed(QStringLiteral("未知错误"));
    }
}

} // namespace brindle

#include "moc_fm_exec_worker.cpp"
