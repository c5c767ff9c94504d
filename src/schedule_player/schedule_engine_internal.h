#pragma once
// What the engine's source files share and nothing else includes: the short
// hand-over lock with its queue, a thread run's stop token, and the guarded
// backend call.
#include "schedule_player/schedule_engine.h"

#include <atomic>
#include <condition_variable>
#include <thread>
#include <vector>

namespace brindle::schedule_player {

struct EngineRequest {
    enum class Kind { Restart, Switch };
    Kind kind = Kind::Restart;
    int row = 0;
    QString file;
    bool set_start = false;
};

// One start of the engine thread.
struct EngineRun {
    double tick_sec = TICK_SEC;
    bool stop = false;         // guarded by the mailbox mutex
    bool wake = false;         // guarded by the mailbox mutex
    std::thread::id thread_id; // guarded by the mailbox mutex
    std::atomic<bool> done{false};
    std::mutex done_mutex;
    std::condition_variable done_cv;
};

// Held only for a few instructions: the GUI posts here without waiting for
// a tick.
struct EngineMailbox {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<EngineRequest> requests;
    std::optional<ScheduleConfig> cfg;
    double skip_reminder_until = 0.0;
    std::shared_ptr<EngineRun> current_run;
};

// The kind and message of the exception being handled, e.g.
// "std::runtime_error('disk full')". Call only inside a catch block.
QString current_failure_text();

template <typename Call> void ScheduleEngine::_safe_call(const char* name, Call&& call)
{
    try {
        call(*backend_);
    } catch (...) {
        errors_ << QString::fromLatin1(name) + QStringLiteral(": ") + current_failure_text();
    }
}

} // namespace brindle::schedule_player
