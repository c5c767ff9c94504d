#include "Calendar/core/exception_hooks.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "platform/native_crash_handler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {
namespace {

constexpr long long kFaultLogRotateSize = 524288;

// The open fault.log of this run; the crash handler writes into it, so it is
// never closed while it is in use.
std::atomic<int> g_fault_file{-1};

[[noreturn]] void on_terminate()
{
    _hook(std::current_exception());
    std::abort();
}

long long file_size(const QByteArray& path)
{
    struct stat info { };
    return ::stat(path.constData(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// A running instance keeps a shared lock on its fault.log for good. On Linux a
// rename of an open file would succeed and leave that instance writing into
// the renamed file, so a held file counts as one that cannot be moved.
bool held_by_another_process(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool move_unless_held(const QByteArray& from, const QByteArray& to)
{
    if (held_by_another_process(from) || held_by_another_process(to))
        return false;
    return std::rename(from.constData(), to.constData()) == 0;
}

void rotate_fault_logs(const QByteArray& path)
{
    if (file_size(path) > 0)
        move_unless_held(path, path + ".prev");
    if (file_size(path) > kFaultLogRotateSize)
        move_unless_held(path, path + ".1");
}

bool write_all(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

} // namespace

void _install_crash_guard()
{
    // A C++ program ends with exit(), which throws nothing, so every
    // exception reaching std::terminate is one to record. Thread failures
    // are caught by the program's thread class, which logs them under
    // "thread-excepthook"; its registering start needs no install step.
    std::set_terminate(on_terminate);
}

void _hook(std::exception_ptr evalue)
{
    try {
        append_crash_log(QStringLiteral("\n=== %1 (excepthook) ===\n").arg(crash_log_stamp())
                         + format_exception_traceback(evalue));
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        // The process is about to end: the standard error is the last place.
        std::fputs("crash.log: the uncaught exception could not be recorded\n", stderr);
    }
}

void _th_hook(std::exception_ptr error)
{
    _log_exc(QStringLiteral("thread-excepthook"), error);
}

void _install_fault_handler()
{
    try {
        QDir().mkpath(data_dir());
        const QByteArray path = QFile::encodeName(data_file(QStringLiteral("fault.log")));
        rotate_fault_logs(path);
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        ::flock(fd, LOCK_SH | LOCK_NB);
        // The header goes straight to the file: the crash handler writes past
        // any buffer, so nothing may be left pending.
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        write_all(fd,
                  QStringLiteral("\n===== 会话开始 %1  pid=%2 =====\n")
                      .arg(stamp)
                      .arg(static_cast<long long>(::getpid()))
                      .toUtf8());
        if (!enable_native_crash_handler(fd)) {
            ::close(fd);
            return;
        }
        const int previous = g_fault_file.exchange(fd);
        if (previous >= 0)
            ::close(previous);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        // Native crashes then leave no stacks; everything else still works.
        _log_exc(QStringLiteral("_install_fault_handler"));
    }
}

} // namespace brindle
