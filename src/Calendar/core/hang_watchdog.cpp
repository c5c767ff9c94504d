#include "Calendar/core/hang_watchdog.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "platform/native_crash_handler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cxxabi.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace brindle {
namespace {

// Shared with the detached watchdog thread, which may outlive every other
// object at exit: allocated once and never destroyed.
struct WatchdogState {
    std::atomic<double> heartbeat{0.0}; // last beat; 0 = no beat
    std::atomic<double> last_dump{0.0}; // 0 = no dump yet
    std::atomic<double> threshold{4.0};
    std::atomic<double> poll_seconds{0.5};
    std::atomic<double> min_dump_gap{30.0};
    std::atomic<int> beat_ms{500};
    std::atomic<unsigned> timer_generation{0};
    std::atomic<int> dumps_begun{0};
    std::mutex path_lock;
    QByteArray slow_log_path;
    QPointer<QTimer> timer;      // GUI thread only
    bool thread_started = false; // GUI thread only
};

WatchdogState& state()
{
    static auto* watchdog = new WatchdogState;
    return *watchdog;
}

double watchdog_clock_now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void write_dump(double lag)
{
    QByteArray path;
    {
        std::lock_guard<std::mutex> guard(state().path_lock);
        path = state().slow_log_path;
    }
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QByteArray header =
        QStringLiteral("\n===== 主线程卡顿 %1s @ %2 =====\n").arg(QString::asprintf("%.1f", lag), stamp).toUtf8();
    // The header reaches the file before the dump, which writes past any buffer.
    if (::write(fd, header.constData(), static_cast<size_t>(header.size())) == header.size())
        dump_all_thread_stacks(fd);
    ::close(fd);
}

[[noreturn]] void watch()
{
    pthread_setname_np(pthread_self(), "hang-watchdog");
    WatchdogState& watchdog = state();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::duration<double>(watchdog.poll_seconds.load()));
        const double beat = watchdog.heartbeat.load();
        if (beat <= 0.0)
            continue;
        const double lag = watchdog_clock_now() - beat;
        if (lag < watchdog.threshold.load())
            continue;
        const double now = watchdog_clock_now();
        const double last = watchdog.last_dump.load();
        if (last > 0.0 && now - last < watchdog.min_dump_gap.load())
            continue;
        // Set before the dump, so a failed dump still holds the next one back.
        watchdog.last_dump.store(now);
        ++watchdog.dumps_begun;
        try {
            write_dump(lag);
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
            _log_exc(QStringLiteral("_hang_watchdog.write_dump"));
        }
    }
}

} // namespace

int _hang_dumps_begun()
{
    return state().dumps_begun.load();
}

void _beat()
{
    state().heartbeat.store(watchdog_clock_now());
}

bool _install_hang_watchdog(QObject* window, double threshold)
{
    try {
        WatchdogState& watchdog = state();
        QDir().mkpath(data_dir());
        {
            std::lock_guard<std::mutex> guard(watchdog.path_lock);
            watchdog.slow_log_path = QFile::encodeName(data_file(QStringLiteral("slow.log")));
        }
        // The timer must live on the GUI thread with its owner.
        if (!window || window->thread() != QThread::currentThread())
            return false;
        watchdog.threshold.store(threshold);
        delete watchdog.timer.data();
        auto* timer = new QTimer(window);
        timer->setInterval(watchdog.beat_ms.load());
        QObject::connect(timer, &QTimer::timeout, timer, [] { _beat(); });
        // Without its owner there is no heartbeat left to watch.
        const unsigned generation = ++watchdog.timer_generation;
        QObject::connect(timer, &QObject::destroyed, [generation] {
            if (state().timer_generation.load() == generation)
                state().heartbeat.store(0.0);
        });
        timer->start();
        watchdog.timer = timer;
        _beat();
        if (!watchdog.thread_started) {
            std::thread(watch).detach();
            watchdog.thread_started = true;
        }
        return true;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        _log_exc_once(QStringLiteral("_install_hang_watchdog"));
        return false;
    }
}

void _set_hang_watchdog_timing(const HangWatchdogTiming& timing)
{
    WatchdogState& watchdog = state();
    watchdog.beat_ms.store(timing.beat_ms);
    watchdog.poll_seconds.store(timing.poll_seconds);
    watchdog.min_dump_gap.store(timing.min_dump_gap);
    watchdog.last_dump.store(0.0);
    if (watchdog.timer)
        watchdog.timer->setInterval(timing.beat_ms);
}

} // namespace brindle
