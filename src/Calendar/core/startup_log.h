#pragma once
// startup.log in the data folder: one line per named start-up mark with the
// seconds since the program's start clock and since the process was created;
// the file keeps the last 240 lines across runs. A mark reads its clocks at
// once; its line reaches the file from a writer thread, in order, so the
// rewrites stay off the start-up's path.
#include <QString>
#include <functional>
#include <optional>

class QDateTime;

namespace brindle {

// Takes the start clock (monotonic seconds). main() calls it first thing;
// marks count from it. Until it is called the clock is the first mark's time.
void _take_startup_t0();
double _startup_t0();

// Seconds since the operating system created this process, or none.
std::optional<double> _process_elapsed();

// Appends the line of mark `name`. Never throws.
void _startup_mark(const QString& name);

// Waits until every mark made so far is in its file (or has failed) and the
// thread that wrote it has ended.
void _flush_startup_marks();

// Test seam: replaces the monotonic clock, the local wall clock and the
// process age; an empty function restores the real one.
struct StartupLogClock {
    std::function<double()> monotonic;
    std::function<QDateTime()> local_now;
    std::function<std::optional<double>()> process_age;
};
void _set_startup_log_clock(const StartupLogClock& clock);

} // namespace brindle
