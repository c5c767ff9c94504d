#include "Calendar/core/deferred_writes.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/exit_save_hold.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace brindle {
namespace {

// A write in line: one handed over (the writing thread writes it), or one
// whose asker writes it itself once its turn comes.
struct QueuedWrite {
    QString path;
    QByteArray bytes;
    int mode = 0644;
    bool by_asker = false;
    bool running = false;
    std::vector<WritesLater::Failed> failed;
    std::vector<WritesLater::Ended> ended;
    // From the moment it is asked until it has ended, the process's end
    // waits for it, also while it waits for its turn.
    std::unique_ptr<ExitSaveHold> in_line;
};

// The listeners of a write that ended, and how it ended.
struct Telling {
    QString path;
    std::exception_ptr error;
    std::vector<WritesLater::Failed> failed;
    std::vector<WritesLater::Ended> ended;
};

struct Line {
    std::mutex lock;
    std::condition_variable changed;
    // In the order asked; a write leaves once it has ended. A list, so that
    // a write keeps its place while others leave.
    std::list<QueuedWrite> writes;
    std::deque<Telling> to_tell;
    bool writer = false;
    bool teller = false;
};

// Never destroyed: a writing thread may still be leaving it as the process
// ends.
Line& line()
{
    static Line* const the_line = new Line;
    return *the_line;
}

thread_local WritesLater* g_current = nullptr;

using WriteIt = std::list<QueuedWrite>::iterator;

bool first_of_its_file(Line& l, WriteIt write)
{
    return std::none_of(l.writes.begin(), write, [&](const QueuedWrite& w) { return w.path == write->path; });
}

// The first handed-over write whose file has nothing before it in line.
WriteIt next_for_writer(Line& l)
{
    for (auto it = l.writes.begin(); it != l.writes.end(); ++it)
        if (!it->by_asker && !it->running && first_of_its_file(l, it))
            return it;
    return l.writes.end();
}

bool any_handed_over(const Line& l)
{
    return std::any_of(l.writes.begin(), l.writes.end(), [](const QueuedWrite& w) { return !w.by_asker; });
}

// One listener's fault is logged and never keeps the others from hearing.
template <class Listener> void tell_one(const Listener& listener, const QString& where, const std::exception_ptr& error)
{
    if (!listener)
        return;
    try {
        listener(error);
    } catch (...) {
        _log_exc(where);
    }
}

void tell_each(const Telling& telling)
{
    if (telling.error)
        for (const WritesLater::Failed& failed : telling.failed)
            tell_one(failed, QStringLiteral("deferred_write.failed:") + telling.path, telling.error);
    for (const WritesLater::Ended& ended : telling.ended)
        tell_one(ended, QStringLiteral("deferred_write.ended:") + telling.path, telling.error);
}

// The listeners run here, in the order their writes ended, with the line
// free: one that reads or writes files waits for the writer, never the
// writer for it.
void tell_all()
{
    Line& l = line();
    std::unique_lock guard(l.lock);
    while (!l.to_tell.empty()) {
        const Telling telling = std::move(l.to_tell.front());
        l.to_tell.pop_front();
        guard.unlock();
        tell_each(telling);
        guard.lock();
    }
    l.teller = false;
    l.changed.notify_all();
}

bool start_thread(void (*run)())
{
    try {
        std::thread(run).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// The writing thread's whole run: every handed-over write in line, then it
// ends.
void write_all()
{
    Line& l = line();
    std::unique_lock guard(l.lock);
    for (;;) {
        const WriteIt write = next_for_writer(l);
        if (write == l.writes.end()) {
            if (!any_handed_over(l))
                break;
            // What is left waits behind a write its asker is doing.
            l.changed.wait(guard);
            continue;
        }
        write->running = true;
        guard.unlock();
        std::exception_ptr error;
        try {
            write_file_atomic_now(write->path, write->bytes, write->mode);
        } catch (...) {
            error = std::current_exception();
        }
        guard.lock();
        l.to_tell.push_back(Telling{write->path, error, std::move(write->failed), std::move(write->ended)});
        // Let go only once the write is out of the line; the next one in line
        // holds its own.
        const std::unique_ptr<ExitSaveHold> ended_hold = std::move(write->in_line);
        l.writes.erase(write);
        l.changed.notify_all();
        if (!l.teller) {
            l.teller = true;
            guard.unlock();
            const bool started = start_thread(tell_all);
            guard.lock();
            // Without a thread of their own, the listeners hear at the end
            // of this run, once the line is free.
            if (!started)
                l.teller = false;
        }
    }
    l.writer = false;
    l.changed.notify_all();
    if (!l.teller && !l.to_tell.empty()) {
        l.teller = true;
        guard.unlock();
        tell_all();
    }
}

bool file_in_line(const Line& l, const QString& path)
{
    return std::any_of(l.writes.begin(), l.writes.end(), [&](const QueuedWrite& w) { return w.path == path; });
}

bool line_empty(const Line& l)
{
    return l.writes.empty() && !l.writer && l.to_tell.empty() && !l.teller;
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
    // Taken before the line's lock: the process's end may be holding off new
    // holds, and the line must stay free for the writer meanwhile.
    auto hold = std::make_unique<ExitSaveHold>();
    Line& l = line();
    bool start = false;
    {
        std::lock_guard guard(l.lock);
        // Only the file's last write may take the newer bytes: one before a
        // write its asker does would land under that one.
        auto last =
            std::find_if(l.writes.rbegin(), l.writes.rend(), [&](const QueuedWrite& w) { return w.path == path; });
        WriteIt same;
        if (last != l.writes.rend() && !last->by_asker && !last->running) {
            same = std::prev(last.base());
        } else {
            same = l.writes.insert(l.writes.end(), QueuedWrite{path, {}, mode, false, false, {}, {}, std::move(hold)});
        }
        same->bytes = std::move(bytes);
        same->mode = mode;
        same->failed.push_back(std::move(failed));
        same->ended.push_back(ended_);
        start = !l.writer;
        l.writer = true;
        l.changed.notify_all();
    }
    // Without a thread of their own the writes are done here rather than
    // left in line for ever.
    if (start && !start_thread(write_all))
        write_all();
}

void write_in_its_turn(const QString& path, const QByteArray& bytes, int mode)
{
    // The process's end waits for this write while it waits for its turn too.
    const ExitSaveHold in_line;
    Line& l = line();
    std::unique_lock guard(l.lock);
    const WriteIt mine = l.writes.insert(l.writes.end(), QueuedWrite{path, {}, mode, true, false, {}, {}, {}});
    l.changed.wait(guard, [&] { return first_of_its_file(l, mine); });
    mine->running = true;
    guard.unlock();
    std::exception_ptr error;
    try {
        write_file_atomic_now(path, bytes, mode);
    } catch (...) {
        error = std::current_exception();
    }
    guard.lock();
    l.writes.erase(mine);
    l.changed.notify_all();
    guard.unlock();
    if (error)
        std::rethrow_exception(error);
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
    return l.changed.wait_for(guard, std::chrono::milliseconds(timeout_ms), [&] { return line_empty(l); });
}

QStringList files_in_line()
{
    Line& l = line();
    std::lock_guard guard(l.lock);
    QStringList names;
    for (const QueuedWrite& write : l.writes)
        names << QFileInfo(write.path).fileName();
    return names;
}

} // namespace brindle
