#include "search/upkeep_connection.h"

#include "Calendar/core/crash_log.h"

namespace brindle {

SqliteConnection& UpkeepConnection::get(const QString& root)
{
    const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
    if (!conn_ || db != db_) {
        conn_.reset();
        conn_ = store_->write_conn(root);
        db_ = db;
    }
    root_ = root;
    last_use_.start();
    return *conn_;
}

void UpkeepConnection::close_if_idle()
{
    if (!conn_ || last_use_.elapsed() <= IDLE_CLOSE_MS)
        return;
    try {
        store_->give_back_free_pages(*conn_, root_);
    } catch (const SqliteError&) {
        _log_exc_once(QStringLiteral("UpkeepConnection.give_back_free_pages"));
    }
    conn_.reset();
}

} // namespace brindle
