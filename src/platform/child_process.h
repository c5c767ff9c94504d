#pragma once
// A program started as a child of this process without a shell: argv is the
// program and the given arguments, passed as they are, so no character of an
// argument is ever interpreted. The child inherits the environment, working
// folder and the three standard streams, but no other open descriptor. Every
// call is safe from any thread; nothing here waits for the child except the
// reap after a kill, which follows SIGKILL and so returns at once.
#include <sys/types.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brindle {

class ChildProcess {
public:
    // Starts `program` with `args`; throws std::system_error with the
    // system's message when the program cannot be started (missing, not
    // executable, no rights).
    static ChildProcess start(const std::string& program, const std::vector<std::string>& args);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills and reaps a child still running, so none is left as a zombie.
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    // True once the child has exited; checks without waiting and reaps it.
    // A status that cannot be read counts as not exited.
    bool has_exited();
    // SIGKILL and reap when still running; a reaped pid is never signalled.
    void kill_and_reap();

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) { }

    pid_t pid_ = 0;
    bool reaped_ = false;
    std::mutex lock_;
};

// Accumulated user plus kernel CPU seconds of a process from
// /proc/<pid>/stat; 0.0 for pid 0, a process that is gone or any failure.
double process_cpu_seconds(pid_t pid);

// The user and kernel times (fields 14 and 15, in clock ticks) of a
// /proc/<pid>/stat line; none when the line is malformed.
std::optional<unsigned long long> stat_cpu_ticks(const std::string& stat_line);

} // namespace brindle
