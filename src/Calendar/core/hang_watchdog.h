#pragma once
// Hang watchdog: a heartbeat timer on the GUI thread and a background thread
// that writes the stacks of all threads to slow.log when the beat is late.
class QObject;

namespace brindle {

// `window` owns the heartbeat timer; `threshold` is the lag in seconds that
// counts as a hang. Returns false when a step failed. A second call moves the
// heartbeat to the new owner and threshold and keeps the one watchdog thread.
bool _install_hang_watchdog(QObject* window, double threshold = 4.0);

// The heartbeat (run by the timer on the GUI thread).
void _beat();

// Timing of the watchdog; tests shorten it. Setting it also forgets the time
// of the last dump.
struct HangWatchdogTiming {
    int beat_ms = 500;
    double poll_seconds = 0.5;
    double min_dump_gap = 30.0;
};
void _set_hang_watchdog_timing(const HangWatchdogTiming& timing);

// Dumps begun since the process started, written or lost (for tests).
int _hang_dumps_begun();

} // namespace brindle
