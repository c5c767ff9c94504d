#include "platform/child_process.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace brindle {

namespace child_process_detail {

// Every descriptor above the standard streams is closed in the child; the
// close-range action keeps this free of races with other threads' opens.
int close_inherited_descriptors(posix_spawn_file_actions_t* actions)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    return posix_spawn_file_actions_addclosefrom_np(actions, 3);
#else
    (void)actions;
    return ENOSYS;
#endif
}

} // namespace child_process_detail

ChildProcess ChildProcess::start(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<std::string> items;
    items.reserve(args.size() + 1);
    items.push_back(program);
    items.insert(items.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& item : items)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int err = child_process_detail::close_inherited_descriptors(&actions);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling and an empty mask, not
    // with whatever this program changed for its own threads.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    if (err == 0)
        err = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0)
        throw std::system_error(err, std::generic_category(), program);
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
{
    std::lock_guard guard(other.lock_);
    pid_ = other.pid_;
    reaped_ = other.reaped_;
    other.pid_ = 0;
    other.reaped_ = true;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        kill_and_reap();
        std::scoped_lock guard(lock_, other.lock_);
        pid_ = other.pid_;
        reaped_ = other.reaped_;
        other.pid_ = 0;
        other.reaped_ = true;
    }
    return *this;
}

ChildProcess::~ChildProcess()
{
    kill_and_reap();
}

bool ChildProcess::has_exited()
{
    std::lock_guard guard(lock_);
    if (pid_ <= 0 || reaped_)
        return true;
    int status = 0;
    const pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_ || (got < 0 && errno == ECHILD)) {
        reaped_ = true;
        return true;
    }
    return false;
}

void ChildProcess::kill_and_reap()
{
    std::lock_guard guard(lock_);
    if (pid_ <= 0 || reaped_)
        return;
    // The pid stays ours until it is reaped below, so the signal cannot hit
    // another process.
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) { }
    reaped_ = true;
}

std::optional<unsigned long long> stat_cpu_ticks(const std::string& stat_line)
{
    const size_t close = stat_line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    // Fields are counted after the command name, which may hold blanks.
    const std::string_view rest = std::string_view(stat_line).substr(close + 1);
    int field = 2;
    size_t pos = 0;
    unsigned long long total = 0;
    while (pos < rest.size()) {
        while (pos < rest.size() && (rest[pos] == ' ' || rest[pos] == '\n'))
            ++pos;
        if (pos >= rest.size())
            break;
        size_t end = rest.find_first_of(" \n", pos);
        if (end == std::string_view::npos)
            end = rest.size();
        ++field;
        if (field == 14 || field == 15) {
            unsigned long long ticks = 0;
            const std::string_view token = rest.substr(pos, end - pos);
            auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), ticks);
            if (ec != std::errc() || ptr != token.data() + token.size())
                return std::nullopt;
            total += ticks;
            if (field == 15)
                return total;
        }
        pos = end;
    }
    return std::nullopt;
}

double process_cpu_seconds(pid_t pid)
{
    if (pid <= 0)
        return 0.0;
    try {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        if (!in)
            return 0.0;
        const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::optional<unsigned long long> ticks = stat_cpu_ticks(line);
        const long per_second = sysconf(_SC_CLK_TCK);
        if (!ticks || per_second <= 0)
            return 0.0;
        return static_cast<double>(*ticks) / static_cast<double>(per_second);
    } catch (...) {
        return 0.0; // a child that is gone has used no more time
    }
}

} // namespace brindle
