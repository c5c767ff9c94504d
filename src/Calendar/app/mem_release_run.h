#pragma once
// One memory-release run over the working-set layer, the names it never
// touches, and the figures a release-now run reports. No widgets: the
// memory-release worker runs it for the page, its service timer and the
// backtest page.
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>

namespace brindle {

class WorkingSetLayer;

struct MemReleaseCounts {
    int trimmed = 0; // working sets emptied
    int skipped = 0; // left alone by rule: own process (unless included), critical, excluded
    int errors = 0;  // could not be opened or released, or the release failed
};

// The 15 lower-case names a run never releases.
const QSet<QString>& _mem_critical();

// Names separated by newlines or ASCII commas, trimmed, lower case, one
// trailing ".exe" removed; empty pieces dropped.
QSet<QString> _mem_parse_excludes(const QString& text);

// What a run tells while it goes: `step` after each listed process (done,
// total); `stop` is asked before each one and ends the run early when true;
// `around_own` just before (true) and after (false) the program's own
// release.
struct MemReleaseHooks {
    std::function<void(int done, int total)> step;
    std::function<bool()> stop;
    std::function<void(bool before)> around_own;
};

// Releases every listed process except the program's own (unless
// `include_self`), critical processes and excluded names. A failure of the
// listing propagates; a failure for one process counts as an error and the
// run goes on.
MemReleaseCounts mem_release_run(WorkingSetLayer& layer, const QSet<QString>& excludes, bool include_self,
                                 const MemReleaseHooks& hooks = {});

// A run with its two figures, in bytes: the program's own resident size
// around its own release (what the program itself gave back; unchanged when
// it was left alone) and the machine's available memory around the whole
// run, which every other program moves too.
struct MemReleaseReport {
    MemReleaseCounts counts;
    std::uint64_t self_before = 0;
    std::uint64_t self_after = 0;
    std::uint64_t avail_before = 0;
    std::uint64_t avail_after = 0;
};
MemReleaseReport mem_release_measured(WorkingSetLayer& layer, const QSet<QString>& excludes, bool include_self,
                                      const MemReleaseHooks& hooks = {});

// The status line after a release-now run: the usual counts and the
// machine's change of available memory, then the program's own fall in
// parentheses; MB of 2^20 bytes with one decimal.
QString mem_release_summary(const MemReleaseReport& report);

// The status line while a run goes.
QString mem_release_progress_text(int done, int total);

} // namespace brindle
