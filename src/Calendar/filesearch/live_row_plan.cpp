#include "Calendar/filesearch/live_row_plan.h"

#include <QHash>

#include <algorithm>

namespace brindle {

namespace live_row_plan_detail {

using Edit = UsnChangeRecord::IndexEdit;

struct Entry {
    QString key;
    std::optional<FileFilterQuery::Place> place;
    int change = -1; // the change that brought it in this pass, -1 for a shown one
};

// Whether the path held a row before the record's write, and after it.
bool held_before(const UsnChangeRecord& r)
{
    return r.edit != Edit::inserted && !(r.edit == Edit::none && r.kind != QLatin1String("add"));
}

bool held_after(const UsnChangeRecord& r)
{
    return r.edit == Edit::inserted || r.edit == Edit::updated
        || (r.edit == Edit::none && r.kind == QLatin1String("add"));
}

// The shown entries of each root in the query's order, and the pass's edits
// as they are decided.
class Segments {
public:
    explicit Segments(const LiveRowPlan::Bounds& bounds) : bounds_(bounds), seg_(std::size_t(std::max(bounds.roots, 0)))
    {
    }

    bool load(const std::vector<LiveRowPlan::Shown>& shown)
    {
        for (const LiveRowPlan::Shown& s : shown) {
            if (s.root < 0 || s.root >= bounds_.roots)
                return false;
            seg_[std::size_t(s.root)].push_back({s.key, s.place});
            root_of_.insert(s.key, s.root);
        }
        // Entries with no place (rows made outside a query) go last: an
        // order that needs them is not known.
        for (std::vector<Entry>& v : seg_)
            std::stable_sort(v.begin(), v.end(), [this](const Entry& a, const Entry& b) {
                if (!a.place || !b.place)
                    return a.place.has_value() && !b.place;
                return FileFilterQuery::comes_before(*a.place, *b.place, bounds_.folder_order);
            });
        shown_ = int(shown.size());
        return true;
    }

    bool shown(const QString& key) const { return root_of_.contains(key); }
    int count() const { return shown_; }
    int last_root() const
    {
        for (int r = bounds_.roots - 1; r >= 0; --r)
            if (!seg_[std::size_t(r)].empty())
                return r;
        return -1;
    }
    std::vector<Entry>& of(int root) { return seg_[std::size_t(root)]; }
    bool ordered(int root) const
    {
        const std::vector<Entry>& v = seg_[std::size_t(root)];
        return std::all_of(v.begin(), v.end(), [](const Entry& e) { return e.place.has_value(); });
    }

    void add(int root, std::size_t at, Entry e)
    {
        root_of_.insert(e.key, root);
        std::vector<Entry>& v = of(root);
        v.insert(v.begin() + std::ptrdiff_t(at), std::move(e));
        ++shown_;
    }
    void drop(int root, std::size_t at, std::vector<char>& added, QSet<QString>& dropped)
    {
        std::vector<Entry>& v = of(root);
        const Entry e = v[at];
        v.erase(v.begin() + std::ptrdiff_t(at));
        root_of_.remove(e.key);
        --shown_;
        if (e.change >= 0)
            added[std::size_t(e.change)] = 0;
        else
            dropped.insert(e.key);
    }
    std::optional<std::size_t> find(const QString& key)
    {
        const auto hit = root_of_.constFind(key);
        if (hit == root_of_.cend())
            return std::nullopt;
        const std::vector<Entry>& v = of(*hit);
        for (std::size_t i = 0; i < v.size(); ++i)
            if (v[i].key == key)
                return i;
        return std::nullopt;
    }
    int root_of(const QString& key) const { return root_of_.value(key, -1); }

private:
    const LiveRowPlan::Bounds& bounds_;
    std::vector<std::vector<Entry>> seg_;
    QHash<QString, int> root_of_;
    int shown_ = 0;
};

} // namespace live_row_plan_detail

using namespace live_row_plan_detail;

std::optional<LiveRowPlan::Edits> LiveRowPlan::plan(const std::vector<Shown>& shown, const std::vector<Change>& changes,
                                                    const Bounds& b, const Under& under)
{
    Segments seg(b);
    if (!seg.load(shown))
        return std::nullopt;
    Edits out;
    qint64 total = b.total;
    std::vector<char> added(changes.size(), 0);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change& c = changes[i];
        // A folder that went takes what lay under it, whatever its own name.
        const bool folder_gone = c.is_dir && !c.is_add;
        if (!c.matches && !folder_gone)
            continue;
        // Matches beyond the rows exist: what fills a freed row is not known.
        const bool capped = total > seg.count();
        // A row renamed in place shows a path the query did not give: the
        // page refreshes whichever row shows the path.
        if (c.is_add && (c.edit == Edit::updated || c.edit == Edit::none)) {
            out.refreshed.push_back(int(i));
            continue;
        }
        // A path outside the roots the query read: its count is not known.
        if (c.root < 0 && c.edit != Edit::none)
            return std::nullopt;
        if (c.is_add) {
            if (seg.shown(c.key)) {
                // A row the index had not held yet, or one not told of.
                if (c.edit == Edit::inserted)
                    return std::nullopt;
                out.refreshed.push_back(int(i));
                continue;
            }
            if (c.edit != Edit::inserted && capped)
                return std::nullopt;
            ++total;
            std::vector<Entry>& v = seg.of(c.root);
            const bool ordered = c.place && seg.ordered(c.root);
            const auto at = !ordered
                ? v.end()
                : std::upper_bound(v.begin(), v.end(), *c.place, [&b](const Place& p, const Entry& e) {
                      return FileFilterQuery::comes_before(p, *e.place, b.folder_order);
                  });
            // A list that shows every match takes a new one.
            if (!capped && seg.count() < b.display && int(v.size()) < b.per_root) {
                seg.add(c.root, std::size_t(at - v.begin()), {c.key, ordered ? c.place : std::nullopt, int(i)});
                added[i] = 1;
                continue;
            }
            if (!ordered)
                return std::nullopt;
            const Entry entry{c.key, c.place, int(i)};
            if (at == v.end()) {
                // After its root's rows: shown only where that root's rows
                // and the list both had room.
                if (int(v.size()) >= b.per_root)
                    continue;
                if (seg.count() >= b.display) {
                    if (c.root >= seg.last_root())
                        continue;
                    return std::nullopt; // it would push out another root's row
                }
                seg.add(c.root, v.size(), entry);
                added[i] = 1;
                continue;
            }
            seg.add(c.root, std::size_t(at - v.begin()), entry);
            added[i] = 1;
            // Its root's last row, or the list's, leaves.
            if (int(v.size()) > b.per_root) {
                seg.drop(c.root, v.size() - 1, added, out.dropped);
            } else if (seg.count() > b.display) {
                if (c.root != seg.last_root())
                    return std::nullopt;
                seg.drop(c.root, v.size() - 1, added, out.dropped);
            }
            continue;
        }
        // Removals.
        if (c.edit == Edit::none)
            continue;
        if (c.edit == Edit::removed && !c.is_dir) {
            const std::optional<std::size_t> at = seg.find(c.key);
            if (!at) {
                if (!capped)
                    return std::nullopt; // every match was shown: the count was wrong
                --total;
                continue;
            }
            if (capped)
                return std::nullopt;
            seg.drop(seg.root_of(c.key), *at, added, out.dropped);
            --total;
            continue;
        }
        // A folder with what lay under it, or a removal not told of: only a
        // list that shows every match knows which of them went.
        if (capped)
            return std::nullopt;
        for (int r = 0; r < b.roots; ++r) {
            std::vector<Entry>& v = seg.of(r);
            for (std::size_t at = v.size(); at-- > 0;)
                if (v[at].key == c.key || (c.is_dir && under(v[at].key, c.key))) {
                    seg.drop(r, at, added, out.dropped);
                    --total;
                }
        }
    }
    for (std::size_t i = 0; i < changes.size(); ++i)
        if (added[i])
            out.added.push_back(int(i));
    out.total = std::max<qint64>(total, seg.count());
    return out;
}

UsnChangeRecord LiveRowPlan::merged(const UsnChangeRecord& earlier, const UsnChangeRecord& later)
{
    UsnChangeRecord out = later;
    if (earlier.edit == Edit::unknown || later.edit == Edit::unknown || later.edit == Edit::subtree_removed
        || earlier.edit == Edit::subtree_removed) {
        out.edit = later.edit == Edit::subtree_removed ? later.edit : Edit::unknown;
        return out;
    }
    const bool before = held_before(earlier);
    const bool after = held_after(later);
    if (before && after && !held_after(earlier)) {
        out.edit = Edit::unknown; // it went and came back at a new place
        return out;
    }
    if (!before && after) {
        out.edit = Edit::inserted;
        if (later.edit != Edit::inserted) {
            out.rowid = earlier.rowid;
            out.dir_id = earlier.dir_id;
        }
    } else if (before && after) {
        out.edit = Edit::updated;
    } else {
        out.edit = before ? Edit::removed : Edit::none;
    }
    out.kind = after ? QStringLiteral("add") : QStringLiteral("remove");
    return out;
}

} // namespace brindle
