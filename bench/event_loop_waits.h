#pragma once
// Waits of the benchmarks that drive a page on the GUI thread: its timers and
// queued signals keep running meanwhile.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <ctime>
#include <functional>

namespace brindle::bench {

// Runs the event loop for `ms` without spinning: the CPU measured meanwhile
// is the page's.
inline void idle_for(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs events until `done` holds; false when `ms` passed first.
inline bool wait_until(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The calling thread's own CPU time, ms: a stretch of the loop longer than
// it waited for a CPU on a loaded machine.
inline double thread_cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

} // namespace brindle::bench
