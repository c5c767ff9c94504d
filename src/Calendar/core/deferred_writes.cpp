#include "Calendar/core/deferred_writes.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/crash_log.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace brindle {
namespace {

struct QueuedWrite {
    QString path;
    QByteArray bytes;
    int mode = 0644;
    std::vector<WritesLater::Failed> failed;
    std::vector<WritesLater::Ended> ended;
};

struct Line {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<QueuedWrite> waiting;
    QString writing; // the file being written now, if any
    bool worker = false;
};

// Never destroyed: a writing thread may still be leaving it as the process
// ends.
Line& line()
{
    static Line* const the_line = new Line;
    return *the_line;
}

thread_local WritesLater* g_current = nullptr;

void tell_each(const QueuedWrite& write, const std::exception_ptr& error)
{
    for (const WritesLater::Failed& failed : write.failed)
        if (error && failed)
            failed(error);
    for (const WritesLater::Ended& ended : write.ended)
        if (ended)
            ended(error);
}

// The writing thread's whole run: every write in line, then it ends.
void write_all()
{
    Line& l = line();
    std::unique_lock guard(l.lock);
    while (!l.waiting.empty()) {
        QueuedWrite write = std::move(l.waiting.front());
        l.waiting.pop_front();
        l.writing = write.path;
        guard.unlock();
        std::exception_ptr error;
        try {
            write_file_atomic_now(write.path, write.bytes, write.mode);
        } catch (...) {
            error = std::current_exception();
        }
        try {
            tell_each(write, error);
        } catch (...) {
            // The asker may not hear how its write ended; crash.log does, and
            // the next write goes on.
            _log_exc(QStringLiteral("deferred_write:") + write.path);
        }
        guard.lock();
        l.writing.clear();
        l.changed.notify_all();
    }
    l.worker = false;
    l.changed.notify_all();
}

bool file_in_line(const Line& l, const QString& path)
{
    return l.writing == path
        || std::any_of(l.waiting.begin(), l.waiting.end(), [&](const QueuedWrite& w) { return w.path == path; });
}

// A thread for each run of writes; the program's close waits for the line
// (wait_for_all_queued_writes) before the process ends.
void start_writer()
{
    try {
        std::thread(write_all).detach();
    } catch (const std::system_error&) {
        // Without a thread of their own the writes are done here rather than
        // left in line for ever.
        write_all();
    }
}

} // namespace

WritesLater::WritesLater(Ended ended) : ended_(std::move(ended)), outer_(g_current)
{
    g_current = this;
}

WritesLater::~WritesLater()
{
    g_current = outer_;
}

WritesLater* WritesLater::current()
{
    return g_current;
}

void WritesLater::hand(const QString& path, QByteArray bytes, int mode, Failed failed)
{
    ++handed_;
    Line& l = line();
    bool start = false;
    {
        std::lock_guard guard(l.lock);
        auto same =
            std::find_if(l.waiting.begin(), l.waiting.end(), [&](const QueuedWrite& w) { return w.path == path; });
        if (same == l.waiting.end()) {
            l.waiting.push_back(QueuedWrite{path, {}, mode, {}, {}});
            same = std::prev(l.waiting.end());
        }
        same->bytes = std::move(bytes);
        same->mode = mode;
        same->failed.push_back(std::move(failed));
        same->ended.push_back(ended_);
        start = !l.worker;
        l.worker = true;
    }
    if (start)
        start_writer();
}

void wait_for_queued_writes(const QString& path)
{
    Line& l = line();
    std::unique_lock guard(l.lock);
    l.changed.wait(guard, [&] { return !file_in_line(l, path); });
}

bool wait_for_all_queued_writes(int timeout_ms)
{
    Line& l = line();
    std::unique_lock guard(l.lock);
    return l.changed.wait_for(guard, std::chrono::milliseconds(timeout_ms), [&] { return !l.worker; });
}

} // namespace brindle
