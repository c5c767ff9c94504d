#include "search/verify_connection.h"

#include "search/store_background.h"

#include <QThread>

namespace brindle {

VerifyConnection::VerifyConnection(FileIndexStore* store, const QString& root, bool show_all,
                                   std::function<bool()> stop)
    : store_(store), root_(root), show_all_(show_all), stop_(std::move(stop))
{
    if (const std::optional<qint64> stored = FileIndexStore::stored_root_id(read(), root, show_all))
        root_id_ = *stored;
    else
        write();
}

SqliteConnection& VerifyConnection::read()
{
    if (writer_)
        return *writer_;
    if (!reader_) {
        reader_ = store_->read_conn(root_);
        if (stop_)
            reader_->set_progress_handler(STOP_CHECK_STEPS, stop_);
        reader_alone_ = reader_->scalar(QStringLiteral("PRAGMA locking_mode")).value_or(QString()).toString()
            == QLatin1String("exclusive");
        reader_held_.start();
    }
    return *reader_;
}

void VerifyConnection::let_readers_in()
{
    if (reader_ && reader_alone_ && reader_held_.hasExpired(READER_HOLD_MS)) {
        reader_.reset();
        // A reader waiting for the file tries again within this.
        QThread::msleep(LET_IN_MS);
    }
}

void VerifyConnection::let_writers_in()
{
    if (!writer_ || !writer_->in_transaction()) {
        writer_held_.invalidate();
        return;
    }
    if (!writer_held_.isValid())
        writer_held_.start();
    if (writer_->others_waiting() || writer_held_.hasExpired(WRITER_HOLD_MS)) {
        writer_->commit();
        writer_held_.invalidate();
    }
}

SqliteConnection& VerifyConnection::write()
{
    if (!writer_) {
        reader_.reset();
        writer_ = store_->write_conn(root_);
        if (stop_)
            writer_->set_progress_handler(STOP_CHECK_STEPS, stop_);
        root_id_ = FileIndexStore::_ensure_root(*writer_, root_, show_all_);
    }
    return *writer_;
}

void VerifyConnection::rollback()
{
    if (writer_)
        writer_->rollback();
}

} // namespace brindle
