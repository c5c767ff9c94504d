#include "Calendar/core/sqlite_checkpoint.h"

#include "Calendar/core/sqlite_connection.h"
#include "Calendar/core/sqlite_write_gate.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <memory>
#include <sqlite3.h>
#include <thread>

namespace brindle {

namespace sqlite_checkpoint_detail {

using Clock = SqliteWriteGate::Clock;

// How often a checkpoint that met another one tries again.
constexpr int kOtherCheckpointPollMs = 20;
// How often a truncating checkpoint that waits for a reader looks again,
// and whether a writer of the program waits behind it.
constexpr int kReaderPollMs = 5;

// The busy wait of a checkpoint that holds the writers' turn: it waits for
// the readers until its deadline, but gives way at once to a writer of the
// program that comes for the turn.
struct ReaderWait {
    const SqliteWriteGate* gate = nullptr;
    Clock::time_point deadline;
    bool gave_way = false;

    static int again(void* self, int)
    {
        auto* wait = static_cast<ReaderWait*>(self);
        if (wait->gate && wait->gate->others_waiting()) {
            wait->gave_way = true;
            return 0;
        }
        if (Clock::now() >= wait->deadline)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(kReaderPollMs));
        return 1;
    }
};

// Frames of the log a truncation may have left to copy under the writers'
// turn: a copy of a few milliseconds.
constexpr int kFramesLeftForTheTurn = 256;

struct Outcome {
    bool done = false;
    int log_frames = 0;
    int copied_frames = 0;
    // Another connection's checkpoint (one closing as the file's last, or
    // committing past its log limit) holds the checkpoint lock, which SQLite
    // never waits for: the log is not counted then.
    bool other_checkpoint = false;
};

Outcome run_checkpoint(sqlite3* db, const char* sql)
{
    Outcome out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            out.done = sqlite3_column_int(stmt, 0) == 0;
            out.log_frames = sqlite3_column_int(stmt, 1);
            out.copied_frames = sqlite3_column_int(stmt, 2);
            out.other_checkpoint = !out.done && out.log_frames < 0;
        } else {
            out.done = rc == SQLITE_DONE;
        }
    }
    sqlite3_finalize(stmt);
    return out;
}

void pause_for_other_checkpoint()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(kOtherCheckpointPollMs));
}

bool passive(sqlite3* db, Clock::time_point deadline)
{
    for (;;) {
        const Outcome out = run_checkpoint(db, "PRAGMA wal_checkpoint(PASSIVE)");
        if (!out.other_checkpoint || Clock::now() >= deadline)
            return out.done;
        // Ours waits for it as long as for a reader.
        pause_for_other_checkpoint();
    }
}

// Copies the log back without the writers' turn (a passive checkpoint
// takes no writer's lock) until little is left or the deadline: a reader
// holds back the frames written after it began, which go once it is done.
void copy_back_without_turn(sqlite3* db, Clock::time_point deadline)
{
    for (;;) {
        const Outcome out = run_checkpoint(db, "PRAGMA wal_checkpoint(PASSIVE)");
        const bool little_left = !out.other_checkpoint && out.log_frames - out.copied_frames <= kFramesLeftForTheTurn;
        if (little_left || Clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(
            std::chrono::milliseconds(out.other_checkpoint ? kOtherCheckpointPollMs : kReaderPollMs));
    }
}

// A truncating checkpoint holds the writers' lock while it waits for the
// readers: the program's own writers wait at the gate instead, and one that
// comes meanwhile goes first, after which the checkpoint takes its turn
// again, until its deadline.
bool truncating(sqlite3* db, const QString& db_path, Clock::time_point deadline)
{
    // The log's pages go back first without the turn, so that the copy
    // holds up no writer: what the truncation copies under it is what came
    // since.
    const std::shared_ptr<SqliteWriteGate> gate = SqliteWriteGate::for_file(db_path);
    for (;;) {
        copy_back_without_turn(db, deadline);
        const SqliteWriteGate::Hold turn(gate, deadline);
        if (!turn.held())
            return false;
        ReaderWait wait{gate.get(), deadline};
        sqlite3_busy_handler(db, &ReaderWait::again, &wait);
        const Outcome out = run_checkpoint(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        sqlite3_busy_handler(db, nullptr, nullptr);
        if (out.done)
            return true;
        if (Clock::now() >= deadline)
            return false;
        if (out.other_checkpoint)
            pause_for_other_checkpoint();
        else if (!wait.gave_way)
            return false;
    }
}

} // namespace sqlite_checkpoint_detail

using namespace sqlite_checkpoint_detail;

bool _sqlite_checkpoint_truncate(const QString& db_path, bool truncate, double timeout)
{
    if (db_path.isEmpty() || !QFileInfo(db_path).isFile())
        return false;
    const int busy_ms = static_cast<int>(timeout * 1000.0);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(busy_ms);
    sqlite3* db = nullptr;
    // READWRITE without CREATE: a file removed meanwhile is not recreated.
    bool ok = false;
    sqlite_library_setup();
    if (sqlite3_open_v2(QFile::encodeName(db_path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, busy_ms);
        ok = truncate ? truncating(db, db_path, deadline) : passive(db, deadline);
    }
    sqlite3_close_v2(db);
    return ok;
}

} // namespace brindle
