// The plan of a live change pass against the list a new query would show:
// random indexes of one or two roots, capped per root and in all, in rowid
// and in folder order, each given passes of creations, removals and
// updates. Whatever the plan decides must be what the query shows.
#include "Calendar/filesearch/live_row_plan.h"

#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace brindle {
namespace {

using Edit = UsnChangeRecord::IndexEdit;

struct Entry {
    QString key;
    int root = 0;
    LiveRowPlan::Place place;
    bool matches = false;
};

struct Index {
    int roots = 1;
    int per_root = 4;
    int display = 6;
    bool folder_order = false;
    std::vector<Entry> entries;

    // What a new query shows (its keys) and counts.
    std::pair<QSet<QString>, qint64> query() const
    {
        QSet<QString> shown;
        qint64 total = 0;
        int taken = 0;
        for (int r = 0; r < roots; ++r) {
            std::vector<const Entry*> of_root;
            for (const Entry& e : entries)
                if (e.root == r && e.matches)
                    of_root.push_back(&e);
            total += qint64(of_root.size());
            std::sort(of_root.begin(), of_root.end(), [this](const Entry* a, const Entry* b) {
                return FileFilterQuery::comes_before(a->place, b->place, folder_order);
            });
            for (int i = 0; i < int(of_root.size()) && i < per_root && taken < display; ++i, ++taken)
                shown.insert(of_root[std::size_t(i)]->key);
        }
        return {shown, total};
    }
};

TEST(LiveRowPlan, EveryPlanShowsAndCountsWhatANewQueryWould)
{
    std::mt19937 rng(20261230);
    const auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    int planned = 0, declined = 0;
    for (int world = 0; world < 400; ++world) {
        Index index;
        index.roots = 1 + pick(2);
        index.per_root = 2 + pick(5);
        index.display = 2 + pick(8);
        index.folder_order = pick(2) == 1;
        qint64 next_rowid = 1;
        int serial = 0;
        const auto make = [&](int dirs) {
            Entry e;
            e.root = pick(index.roots);
            e.place = {next_rowid++, 1 + pick(dirs), QByteArray(1, char('a' + pick(6)))};
            e.key = QStringLiteral("/r%1/d%2/%3_%4")
                        .arg(e.root)
                        .arg(e.place.dir_id)
                        .arg(QString::fromLatin1(e.place.name_utf8))
                        .arg(serial++);
            e.matches = pick(3) != 0;
            return e;
        };
        for (int i = 0, n = pick(14); i < n; ++i)
            index.entries.push_back(make(3));
        for (int pass = 0; pass < 6; ++pass) {
            const auto [shown, total] = index.query();
            std::vector<LiveRowPlan::Shown> rows;
            for (const Entry& e : index.entries)
                if (shown.contains(e.key))
                    rows.push_back({e.key, e.root, e.place});
            std::vector<LiveRowPlan::Change> changes;
            std::vector<Entry> after = index.entries;
            QSet<QString> touched;
            for (int n = 1 + pick(3); n > 0; --n) {
                const int what = pick(4);
                if (what == 0 || after.empty()) {
                    // A new dir id beyond every other one is a new folder.
                    const Entry e = make(4);
                    after.push_back(e);
                    changes.push_back({e.key, e.root, e.matches, true, false, Edit::inserted, e.place});
                    touched.insert(e.key);
                    continue;
                }
                const std::size_t at = std::size_t(pick(int(after.size())));
                const Entry e = after[at];
                if (touched.contains(e.key))
                    continue;
                touched.insert(e.key);
                if (what == 1) {
                    after.erase(after.begin() + std::ptrdiff_t(at));
                    changes.push_back({e.key, e.root, e.matches, false, false, Edit::removed, e.place});
                } else if (what == 2) {
                    changes.push_back({e.key, e.root, e.matches, true, false, Edit::updated, e.place});
                } else {
                    changes.push_back({e.key + "_gone", e.root, e.matches, false, false, Edit::none, std::nullopt});
                }
            }
            const std::optional<LiveRowPlan::Edits> edits = LiveRowPlan::plan(
                rows, changes, {index.roots, index.per_root, index.display, index.folder_order, total},
                [](const QString& key, const QString& folder) { return key.startsWith(folder + "/"); });
            index.entries = after;
            if (!edits) {
                ++declined;
                continue;
            }
            ++planned;
            QSet<QString> listed = shown;
            for (const QString& k : edits->dropped)
                listed.remove(k);
            for (int i : edits->added)
                listed.insert(changes[std::size_t(i)].key);
            const auto [want_shown, want_total] = index.query();
            ASSERT_EQ(listed, want_shown) << "world " << world << " pass " << pass;
            ASSERT_EQ(edits->total, want_total) << "world " << world << " pass " << pass;
        }
    }
    // A plan is the rule; running the query again the exception.
    EXPECT_GT(planned, 3 * declined) << planned << " planned, " << declined << " declined";
}

} // namespace
} // namespace brindle
