#pragma once
// Whole-file writes handed off the thread that asks for them. While a
// WritesLater lives on a thread, every write_file_atomic of that thread joins
// one line of writes that a thread of their own does, in the order asked; the
// asker goes on at once and hears, on the writing thread, how each write
// ended. A write still waiting in line is replaced by a newer one of the same
// file (whose bytes hold the older change too), and both hear how the newer
// one ended. Any other write of a file first waits for that file's writes in
// line, so an older write never lands over a newer one.
#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>

namespace brindle {

class WritesLater {
public:
    // Called once per write handed over: null when it was written.
    using Ended = std::function<void(std::exception_ptr error)>;
    // Runs on the writing thread when a write failed, before `Ended`.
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

// Blocks until no write of `path` waits in line or runs.
void wait_for_queued_writes(const QString& path);

// Blocks until the line is empty, for at most `timeout_ms`; true when it is.
bool wait_for_all_queued_writes(int timeout_ms);

} // namespace brindle
