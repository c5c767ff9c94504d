#pragma once
// One entry of the market watch list.
#include <QString>

namespace brindle {

struct WatchItem {
    QString key;  // instrument key, the entry's identity (exact text)
    QString name; // display name known when added; empty for imports
    QString code; // bare code known when added; empty for imports
    bool pinned = false;

    bool operator==(const WatchItem&) const = default;
};

} // namespace brindle
