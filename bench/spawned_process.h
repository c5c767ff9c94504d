#pragma once
// Starts a program as a launcher does and times it from that moment. The
// child is made with posix_spawn (no copy of this process's address space,
// which a fork of a large benchmark would cost the child), and a child's own
// age reading (measured from the kernel's start time, which counts whole
// clock ticks of 10 ms) is turned back into a point in time and measured from
// the moment just before the spawn, to the millisecond.
#include "platform/process_age.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace bench {

inline double boottime_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class SpawnedProcess {
public:
    // Starts `exe` with `args`, this process's environment plus `settings`
    // ("NAME=value"), and its standard output on a pipe when `capture_output`.
    SpawnedProcess(const std::string& exe, const std::vector<std::string>& args,
                   const std::vector<std::string>& settings, bool capture_output)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const std::string& s : settings)
                replaced = replaced || s.compare(0, name.size() + 1, name + "=") == 0;
            if (!replaced)
                env.push_back(entry);
        }
        env.insert(env.end(), settings.begin(), settings.end());
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> argv_strings{exe};
        argv_strings.insert(argv_strings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argv_strings)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int out[2] = {-1, -1};
        if (capture_output && pipe2(out, O_CLOEXEC) == 0) {
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
            output_ = out[0];
        } else {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        spawned_at_ = boottime_seconds();
        if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (out[1] >= 0)
            close(out[1]);
    }

    ~SpawnedProcess()
    {
        stop();
        if (output_ >= 0)
            close(output_);
    }

    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads what the child wrote to its output within `timeout_ms`; false
    // once it has closed its output.
    bool read_output(std::string& into, int timeout_ms)
    {
        if (output_ < 0)
            return false;
        pollfd p{output_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0)
            return true;
        char buffer[4096];
        const ssize_t n = read(output_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        into.append(buffer, static_cast<size_t>(n));
        return true;
    }

    // Seconds from just before the spawn to the moment the child read its
    // own age as `age` seconds; none once the child is gone.
    std::optional<double> since_spawn(double age) const
    {
        FILE* stat = std::fopen(("/proc/" + std::to_string(pid_) + "/stat").c_str(), "r");
        if (!stat)
            return std::nullopt;
        char line[1024] = {};
        const size_t n = std::fread(line, 1, sizeof line - 1, stat);
        std::fclose(stat);
        const auto ticks = brindle::stat_start_ticks(std::string_view(line, n));
        const long per_second = sysconf(_SC_CLK_TCK);
        if (!ticks || per_second <= 0)
            return std::nullopt;
        return static_cast<double>(*ticks) / static_cast<double>(per_second) + age - spawned_at_;
    }

    // Asks the child to end, then waits for it (killing it after 30 s).
    void stop()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        for (int waited = 0; waited < 3000; ++waited) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            usleep(10000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    double spawned_at_ = 0;
};

} // namespace bench
