#include "search/upkeep_connection.h"

namespace brindle {

SqliteConnection& UpkeepConnection::get(const QString& root)
{
    const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
    if (!conn_ || db != db_) {
        conn_.reset();
        conn_ = store_->write_conn(root);
        db_ = db;
    }
    last_use_.start();
    return *conn_;
}

void UpkeepConnection::close_if_idle()
{
    if (conn_ && last_use_.elapsed() > IDLE_CLOSE_MS)
        conn_.reset();
}

} // namespace brindle
