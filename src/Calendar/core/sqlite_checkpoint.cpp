#include "Calendar/core/sqlite_checkpoint.h"

#include "Calendar/core/sqlite_write_gate.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <optional>
#include <sqlite3.h>
#include <thread>

namespace brindle {

namespace {
// How often a checkpoint that met another one tries again.
constexpr int kOtherCheckpointPollMs = 20;
} // namespace

bool _sqlite_checkpoint_truncate(const QString& db_path, bool truncate, double timeout)
{
    if (db_path.isEmpty() || !QFileInfo(db_path).isFile())
        return false;
    // A truncating checkpoint holds the writers' lock while it waits for the
    // readers: the program's own writers wait at the gate instead.
    std::optional<SqliteWriteGate::Hold> turn;
    if (truncate) {
        turn.emplace(SqliteWriteGate::for_file(db_path),
                     SqliteWriteGate::Clock::now() + std::chrono::milliseconds(qint64(timeout * 1000.0)));
        if (!turn->held())
            return false;
    }
    sqlite3* db = nullptr;
    // READWRITE without CREATE: a file removed meanwhile is not recreated.
    int rc = sqlite3_open_v2(QFile::encodeName(db_path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    bool ok = false;
    if (rc == SQLITE_OK) {
        const int busy_ms = static_cast<int>(timeout * 1000.0);
        sqlite3_busy_timeout(db, busy_ms);
        const QByteArray pragma_timeout = QByteArray("PRAGMA busy_timeout=") + QByteArray::number(busy_ms);
        rc = sqlite3_exec(db, pragma_timeout.constData(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            const char* sql = truncate ? "PRAGMA wal_checkpoint(TRUNCATE)" : "PRAGMA wal_checkpoint(PASSIVE)";
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busy_ms);
            for (;;) {
                sqlite3_stmt* stmt = nullptr;
                bool other_checkpoint = false;
                if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
                    rc = sqlite3_step(stmt);
                    if (rc == SQLITE_ROW) {
                        ok = sqlite3_column_int(stmt, 0) == 0;
                        // Another connection's checkpoint (one closing as the
                        // file's last, or committing past its log limit) holds
                        // the checkpoint lock, which SQLite never waits for:
                        // the log is not counted then.
                        other_checkpoint = !ok && sqlite3_column_int(stmt, 1) < 0;
                    } else {
                        ok = rc == SQLITE_DONE;
                    }
                }
                sqlite3_finalize(stmt);
                if (!other_checkpoint || std::chrono::steady_clock::now() >= deadline)
                    break;
                // Ours waits for it as long as for a reader.
                std::this_thread::sleep_for(std::chrono::milliseconds(kOtherCheckpointPollMs));
            }
        }
    }
    sqlite3_close_v2(db);
    return ok;
}

} // namespace brindle
