#pragma once
// One memory-release run over the working-set layer, and the names it never
// touches. No widgets: the memory-release page, its service timer and the
// backtest page call it.
#include <QSet>
#include <QString>

namespace brindle {

class WorkingSetLayer;

struct MemReleaseCounts {
    int trimmed = 0;  // working sets emptied
    int skipped = 0;  // left alone by rule: own process (unless included), critical, excluded
    int errors = 0;   // could not be opened or released, or the release failed
};

// The 15 lower-case names a run never releases.
const QSet<QString>& _mem_critical();

// Names separated by newlines or ASCII commas, trimmed, lower case, one
// trailing ".exe" removed; empty pieces dropped.
QSet<QString> _mem_parse_excludes(const QString& text);

// Releases every listed process except the program's own (unless
// `include_self`), critical processes and excluded names. A failure of the
// listing propagates; a failure for one process counts as an error and the
// run goes on.
MemReleaseCounts mem_release_run(WorkingSetLayer& layer, const QSet<QString>& excludes, bool include_self);

} // namespace brindle
