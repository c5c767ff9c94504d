#include "platform/process_age.h"

#include <charconv>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <unistd.h>

namespace brindle {

std::optional<unsigned long long> stat_start_ticks(std::string_view stat_line)
{
    const size_t close = stat_line.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    // After "pid (comm)" comes field 3 (state); the start time is field 22.
    std::string_view rest = stat_line.substr(close + 1);
    int field = 2;
    size_t pos = 0;
    while (pos < rest.size()) {
        while (pos < rest.size() && rest[pos] == ' ')
            ++pos;
        if (pos >= rest.size())
            break;
        size_t end = rest.find(' ', pos);
        if (end == std::string_view::npos)
            end = rest.size();
        ++field;
        if (field == 22) {
            std::string_view token = rest.substr(pos, end - pos);
            while (!token.empty() && (token.back() == '\n' || token.back() == '\r'))
                token.remove_suffix(1);
            unsigned long long ticks = 0;
            auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), ticks);
            if (ec != std::errc() || ptr != token.data() + token.size() || token.empty())
                return std::nullopt;
            return ticks;
        }
        pos = end;
    }
    return std::nullopt;
}

namespace {

std::optional<unsigned long long> read_start_ticks()
{
    std::ifstream in("/proc/self/stat");
    if (!in)
        return std::nullopt;
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return stat_start_ticks(line);
}

// The start time never changes for a process, so it is read once; a forked
// child is a new process and reads its own.
std::optional<unsigned long long> start_ticks()
{
    static std::mutex lock;
    static pid_t read_for = 0;
    static std::optional<unsigned long long> ticks;
    const std::lock_guard<std::mutex> guard(lock);
    const pid_t self = ::getpid();
    if (read_for != self || !ticks) {
        ticks = read_start_ticks();
        read_for = self;
    }
    return ticks;
}

} // namespace

std::optional<double> process_age_seconds()
{
    try {
        const std::optional<unsigned long long> start = start_ticks();
        const long ticks_per_second = sysconf(_SC_CLK_TCK);
        timespec now{};
        if (!start || ticks_per_second <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
            return std::nullopt;
        const double since_boot = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
        const double age = since_boot - static_cast<double>(*start) / static_cast<double>(ticks_per_second);
        return age > 0.0 ? age : 0.0;
    } catch (...) {
        return std::nullopt; // an age that cannot be read is left unknown
    }
}

} // namespace brindle
