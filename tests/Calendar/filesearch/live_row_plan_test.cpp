// The plan of a live change pass against the list a new query would show:
// random indexes of one or two roots, capped per root and in all, in rowid
// and in folder order, with and without a type filter (which takes no
// folder), each given passes of creations, removals and updates of files
// and of folders deleted, moved out, renamed or moved over another. Whatever
// the plan decides must be what the query shows.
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
    bool is_dir = false;
};

bool under(const QString& key, const QString& folder)
{
    return key.startsWith(folder + "/");
}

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
        const bool type_filter = pick(3) == 0;
        qint64 next_rowid = 1;
        int serial = 0;
        const auto folder_key = [](int root, qint64 dir) { return QStringLiteral("/r%1/d%2").arg(root).arg(dir); };
        const auto make_folder = [&](int root, qint64 dir) {
            return Entry{
                folder_key(root, dir), root, {next_rowid++, 0, QByteArray("d")}, !type_filter && pick(3) == 0, true};
        };
        // A file of a folder that has not gone; none where every one went.
        const auto make_in = [&](const std::vector<Entry>& now, int dir_bound) -> std::optional<Entry> {
            Entry e;
            e.root = pick(index.roots);
            const qint64 dir = 1 + pick(dir_bound);
            const bool folder_went = dir <= 4 && std::none_of(now.begin(), now.end(), [&](const Entry& f) {
                                         return f.key == folder_key(e.root, dir);
                                     });
            if (folder_went)
                return std::nullopt;
            e.place = {next_rowid++, dir, QByteArray(1, char('a' + pick(6)))};
            e.key = folder_key(e.root, dir)
                + QStringLiteral("/%1_%2").arg(QString::fromLatin1(e.place.name_utf8)).arg(serial++);
            e.matches = pick(3) != 0;
            return e;
        };
        for (int r = 0; r < index.roots; ++r)
            for (qint64 d = 1; d <= 4; ++d)
                index.entries.push_back(make_folder(r, d));
        for (int i = 0, n = pick(14); i < n; ++i)
            if (const std::optional<Entry> e = make_in(index.entries, 3))
                index.entries.push_back(*e);
        for (int pass = 0; pass < 6; ++pass) {
            const auto [shown, total] = index.query();
            std::vector<LiveRowPlan::Shown> rows;
            for (const Entry& e : index.entries)
                if (shown.contains(e.key))
                    rows.push_back({e.key, e.root, e.place});
            std::vector<LiveRowPlan::Change> changes;
            std::vector<Entry> after = index.entries;
            // What a folder moved in brings: its rescan runs the query, so it
            // is in the index the next pass starts from.
            std::vector<Entry> arrived;
            QSet<QString> touched;
            for (int n = 1 + pick(3); n > 0; --n) {
                const int what = pick(9);
                const std::vector<std::size_t> files = [&] {
                    std::vector<std::size_t> out;
                    for (std::size_t i = 0; i < after.size(); ++i)
                        if (!after[i].is_dir)
                            out.push_back(i);
                    return out;
                }();
                if (what <= 1 || files.empty()) {
                    // A new dir id beyond every other one is a folder without a row.
                    const std::optional<Entry> e = make_in(after, 5);
                    if (!e)
                        continue;
                    after.push_back(*e);
                    changes.push_back({e->key, e->root, e->matches, true, false, Edit::inserted, e->place});
                    touched.insert(e->key);
                    continue;
                }
                if (what == 8) {
                    // A folder deleted (its files first, or not), moved out
                    // of the roots, to a trash, renamed or moved over another.
                    std::vector<std::size_t> folders;
                    for (std::size_t i = 0; i < after.size(); ++i)
                        if (after[i].is_dir && !touched.contains(after[i].key))
                            folders.push_back(i);
                    if (folders.empty())
                        continue;
                    const Entry folder = after[folders[std::size_t(pick(int(folders.size())))]];
                    touched.insert(folder.key);
                    const int how = pick(3);
                    // Renamed, or moved over an empty folder that keeps its row.
                    qint64 moved_dir = 100 + serial++;
                    int moved_root = pick(index.roots);
                    bool over = false;
                    for (const Entry& f : after)
                        if (how == 2 && f.is_dir && f.key != folder.key && !under(f.key, folder.key) && pick(2) == 0
                            && std::none_of(after.begin(), after.end(),
                                            [&](const Entry& e) { return under(e.key, f.key); })) {
                            moved_dir = f.key.section(QLatin1Char('d'), -1).toLongLong();
                            moved_root = f.root;
                            over = true;
                            break;
                        }
                    std::vector<Entry> kept;
                    for (const Entry& e : after) {
                        if (!under(e.key, folder.key)) {
                            if (e.key != folder.key)
                                kept.push_back(e);
                            continue;
                        }
                        if (how == 0 && !touched.contains(e.key) && pick(2) == 0) {
                            changes.push_back({e.key, e.root, e.matches, false, false, Edit::removed, e.place});
                            touched.insert(e.key);
                        }
                        if (how == 2) {
                            Entry moved = e;
                            moved.root = moved_root;
                            moved.place = {next_rowid++, moved_dir, e.place.name_utf8};
                            moved.key = folder_key(moved_root, moved_dir) + e.key.mid(folder.key.size());
                            arrived.push_back(moved);
                        }
                    }
                    after = kept;
                    changes.push_back(
                        {folder.key, folder.root, folder.matches, false, true, Edit::subtree_removed, folder.place});
                    if (how == 2 && !over)
                        arrived.push_back(make_folder(moved_root, moved_dir));
                    continue;
                }
                const std::size_t at = files[std::size_t(pick(int(files.size())))];
                const Entry e = after[at];
                if (touched.contains(e.key))
                    continue;
                touched.insert(e.key);
                if (what <= 3) {
                    after.erase(after.begin() + std::ptrdiff_t(at));
                    changes.push_back({e.key, e.root, e.matches, false, false, Edit::removed, e.place});
                } else if (what <= 5) {
                    changes.push_back({e.key, e.root, e.matches, true, false, Edit::updated, e.place});
                } else {
                    changes.push_back({e.key + "_gone", e.root, e.matches, false, false, Edit::none, std::nullopt});
                }
            }
            const std::optional<LiveRowPlan::Edits> edits = LiveRowPlan::plan(
                rows, changes, {index.roots, index.per_root, index.display, index.folder_order, total}, under);
            index.entries = after;
            if (edits) {
                ++planned;
                QSet<QString> listed = shown;
                for (const QString& k : edits->dropped)
                    listed.remove(k);
                for (int i : edits->added)
                    listed.insert(changes[std::size_t(i)].key);
                const auto [want_shown, want_total] = index.query();
                ASSERT_EQ(listed, want_shown) << "world " << world << " pass " << pass;
                ASSERT_EQ(edits->total, want_total) << "world " << world << " pass " << pass;
            } else {
                ++declined;
            }
            index.entries.insert(index.entries.end(), arrived.begin(), arrived.end());
        }
    }
    // A plan is the rule; running the query again the exception.
    EXPECT_GT(planned, 3 * declined) << planned << " planned, " << declined << " declined";
}

} // namespace
} // namespace brindle
