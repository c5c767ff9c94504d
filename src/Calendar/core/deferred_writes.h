#pragma once
// Whole-file writes handed off the thread that asks for them, and one line
// of writes that every write of a file joins. While a WritesLater lives on a
// thread, every write_file_atomic of that thread is handed to a thread of
// their own and the asker goes on at once; any other write_file_atomic
// takes its place in the same line and is written by its asker when its
// turn comes.
//
// The process's end (exit_save_hold.h) waits for every write from the moment
// it is asked until it has ended, while it waits for its turn too.
//
// What order holds: the writes of one file land in the order asked, whoever
// asked, so an older write never lands over a newer one. A handed-over write
// still waiting is replaced by a newer one of the same file (whose bytes
// hold the older change too), which takes the older one's place: with a1,
// b1, a2 asked in this order, a.json gets a2 before b.json gets b1. Writes of
// different files keep no order between them.
//
// Each listener hears once per write it handed over, on a thread that tells
// them in the order the writes ended, after the write has left the line: a
// listener may read and write files (they wait for the line as any other
// would). A listener that throws is logged and the others still hear. A
// listener must not wait for the whole line (wait_for_all_queued_writes):
// the line counts its own telling.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace brindle {

class WritesLater {
public:
    // Called once per write handed over: null when it was written.
    using Ended = std::function<void(std::exception_ptr error)>;
    // Called when a write failed, before any listener hears `Ended`.
    using Failed = std::function<void(const std::exception_ptr& error)>;

    explicit WritesLater(Ended ended);
    ~WritesLater();
    WritesLater(const WritesLater&) = delete;
    WritesLater& operator=(const WritesLater&) = delete;

    // The innermost one living on this thread, or null.
    static WritesLater* current();

    void hand(const QString& path, QByteArray bytes, int mode, Failed failed = {});
    int handed() const { return handed_; }

private:
    Ended ended_;
    WritesLater* outer_;
    int handed_ = 0;
};

// The write joins the line and is done here once every write of `path`
// asked before it has ended; throws as write_file_atomic_now does.
void write_in_its_turn(const QString& path, const QByteArray& bytes, int mode);

// Blocks until no write of `path` waits in line or runs.
void wait_for_queued_writes(const QString& path);

// Blocks until the line is empty and its listeners have heard, for at most
// `timeout_ms`; true when it is.
bool wait_for_all_queued_writes(int timeout_ms);

// The file name of each write in line (one per write), in the order asked.
QStringList files_in_line();

} // namespace brindle
