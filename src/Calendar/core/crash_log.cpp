#include "Calendar/core/crash_log.h"

#include "Calendar/core/data_paths.h"
#include "platform/native_stack.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cxxabi.h>
#include <fcntl.h>
#include <mutex>
#include <typeinfo>
#include <unistd.h>

namespace brindle {
namespace {

constexpr double kLogExcMinGap = 60.0; // seconds between two entries of one key
constexpr int kLogExcMaxKeys = 200;    // above this the map is emptied

struct SeenKey {
    double last_written = 0.0;
    int swallowed = 0;
};

// Process-wide; allocated once and never destroyed, so that threads still
// logging while the process exits never meet a destroyed lock.
struct RateLimit {
    std::mutex lock;
    QHash<QString, SeenKey> seen;
    CrashLogClock clock;
};

RateLimit& rate_limit()
{
    static auto* state = new RateLimit;
    return *state;
}

double real_monotonic()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string demangle(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable ? readable : name;
    std::free(readable);
    return result;
}

QString current_exception_type_name()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type ? QString::fromStdString(demangle(type->name())) : QStringLiteral("unknown exception");
}

// "type: message" of an exception, as the last line of its traceback.
QString describe_exception(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return current_exception_type_name() + QStringLiteral(": ") + QString::fromUtf8(e.what());
    } catch (...) {
        return current_exception_type_name();
    }
}

} // namespace

QString crash_log_stamp()
{
    std::function<QDateTime()> local_now;
    {
        std::lock_guard<std::mutex> guard(rate_limit().lock);
        local_now = rate_limit().clock.local_now;
    }
    const QDateTime now = local_now ? local_now() : QDateTime::currentDateTime();
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void append_crash_log(const QString& text)
{
    try {
        const QByteArray path = QFile::encodeName(data_file(QStringLiteral("crash.log")));
        const QByteArray bytes = text.toUtf8();
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        // One write per entry: appends of concurrent writers do not interleave.
        const char* data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            data += n;
            left -= n;
        }
        ::close(fd);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        // The log itself failed: the standard error is all that is left.
        std::fputs("crash.log: an entry could not be written\n", stderr);
    }
}

QString format_exception_traceback(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("(no exception is being handled)\n");
    // The stack is the one of the place that handles the error: C++ keeps
    // no record of where it was thrown.
    const std::string stack = format_native_stack(capture_native_stack(1));
    return QStringLiteral("Traceback (most recent call last):\n") + QString::fromStdString(stack)
        + describe_exception(error) + QLatin1Char('\n');
}

void _log_exc(const QString& where, std::exception_ptr error)
{
    try {
        RateLimit& state = rate_limit();
        int swallowed = 0;
        {
            std::lock_guard<std::mutex> guard(state.lock);
            const double now = state.clock.monotonic ? state.clock.monotonic() : real_monotonic();
            auto found = state.seen.find(where);
            if (found != state.seen.end()) {
                if (now - found->last_written < kLogExcMinGap) {
                    ++found->swallowed;
                    return;
                }
                swallowed = found->swallowed;
            }
            if (state.seen.size() > kLogExcMaxKeys)
                state.seen.clear();
            // Stored before the write: a failed write still starts the window.
            state.seen.insert(where, SeenKey{now, 0});
        }
        QString entry = QStringLiteral("\n=== %1 ===\n").arg(crash_log_stamp());
        if (!where.isEmpty())
            entry += QStringLiteral("where: %1\n").arg(where);
        if (swallowed > 0)
            entry += QStringLiteral("note: 同类异常在上一分钟内又抑制了 %1 次（限流，避免写盘风暴）\n").arg(swallowed);
        entry += format_exception_traceback(error);
        append_crash_log(entry);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        std::fputs("crash.log: an exception entry could not be formatted\n", stderr);
    }
}

void _log_exc_once(const QString& where, std::exception_ptr error)
{
    static std::mutex lock;
    static QSet<QString> logged;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (logged.contains(where))
            return;
        logged.insert(where);
    }
    _log_exc(where, error);
}

void _log_note(const QString& where)
{
    try {
        append_crash_log(QStringLiteral("\n=== %1 ===\nnote: %2\n").arg(crash_log_stamp(), where));
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        std::fputs("crash.log: a note could not be formatted\n", stderr);
    }
}

void _set_crash_log_clock(const CrashLogClock& clock)
{
    std::lock_guard<std::mutex> guard(rate_limit().lock);
    rate_limit().clock = clock;
    rate_limit().seen.clear();
}

int _log_exc_seen_size()
{
    std::lock_guard<std::mutex> guard(rate_limit().lock);
    return static_cast<int>(rate_limit().seen.size());
}

} // namespace brindle
