#pragma once
// One pass of live changes over the capped result list, decided from the
// changes alone: which rows come, which go, which show a new size and
// time, and the new count, or no plan when only the query can tell (the
// page then runs it again). The list shows, root after root in the query's
// order, each root's first `per_root` matches, cut at `display` rows, so a
// change is placed by the index's own order (FileFilterQuery::comes_before)
// and counted by what its write did to the index. Pure: no widgets.
#include "search/file_filter_query.h"
#include "search/usn_change_record.h"

#include <QSet>
#include <functional>
#include <optional>
#include <vector>

namespace brindle {

class LiveRowPlan {
public:
    using Place = FileFilterQuery::Place;

    // One entry the list shows, by path key.
    struct Shown {
        QString key;
        int root = 0; // index among the query's roots
        std::optional<Place> place;
    };
    // One path's change of the pass (the last of its records, merged).
    struct Change {
        QString key;
        int root = -1;
        bool matches = false; // the query takes its name and kind
        bool is_add = false;
        bool is_dir = false;
        UsnChangeRecord::IndexEdit edit = UsnChangeRecord::IndexEdit::unknown;
        std::optional<Place> place; // none where its root is not built yet
    };
    struct Bounds {
        int roots = 0;
        int per_root = 0;
        int display = 0;
        bool folder_order = false;
        qint64 total = 0; // matches before the pass
    };
    struct Edits {
        std::vector<int> added;     // changes that get a row
        QSet<QString> dropped;      // shown keys that lose their row
        std::vector<int> refreshed; // changes whose row, where one shows them, takes the new size and time
        qint64 total = 0;
    };
    // Whether path key `key` lies under folder key `folder`.
    using Under = std::function<bool(const QString& key, const QString& folder)>;

    static std::optional<Edits> plan(const std::vector<Shown>& shown, const std::vector<Change>& changes,
                                     const Bounds& bounds, const Under& under);

    // Two records of one path in one pass as one: what the pair did to the
    // index. A row that went and came again (a new place) is not told.
    static UsnChangeRecord merged(const UsnChangeRecord& earlier, const UsnChangeRecord& later);
};

} // namespace brindle
