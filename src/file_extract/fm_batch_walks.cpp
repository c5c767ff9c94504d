// The two batch actions that walk folder trees: copy by keywords and move
// files up. Listings come in name order; links to folders are not entered.
#include "file_extract/fm_batch_actions.h"

#include "file_extract/fm_name_parts.h"
#include "file_extract/fm_paths.h"
#include "platform/byte_paths.h"
#include "platform/dir_listing.h"
#include "platform/exclusive_copy.h"
#include "platform/folder_ops.h"
#include "platform/no_replace_rename.h"
#include "platform/portable_name.h"

#include <QHash>

#include <optional>

namespace brindle {

namespace fm_batch_walks_detail {

bool is_walked_dir(const DirEntry& e)
{
    return e.kind == DirEntry::Kind::Dir && !e.is_link;
}

// Visits `root` and every folder below it top-down: a folder's listing is
// handed over before the folders below it, which follow in listing order.
template <class Visit> void walk_top_down(const QString& root, Visit visit)
{
    std::vector<QString> stack{root};
    while (!stack.empty()) {
        const QString dir = std::move(stack.back());
        stack.pop_back();
        const auto listing = list_dir_in_name_order(dir);
        if (!listing)
            continue;
        visit(dir, *listing);
        for (auto it = listing->rbegin(); it != listing->rend(); ++it)
            if (is_walked_dir(*it))
                stack.push_back(fm_join(dir, it->name));
    }
}

// `taken` remembers, per target path, the numbers already found in use.
void copy_one(FmBatchReport& report, QHash<QString, qint64>& taken, const QString& from, const QString& dir,
              const QString& name)
{
    using S = FmItemOutcome::Status;
    const QString plain = fm_join(dir, name);
    for (qint64 n = taken.value(plain, 0);; ++n) {
        const QString to = n == 0 ? plain : fm_join(dir, fm_numbered_name(name, n));
        const ExclusiveCopy copy = copy_file_exclusive(from, to);
        if (copy.outcome == ExclusiveCopy::Outcome::TargetExists)
            continue;
        taken.insert(plain, n);
        if (copy.outcome == ExclusiveCopy::Outcome::Copied)
            report.add(from, S::Done, to);
        else
            report.add(from, S::Failed, copy.error);
        return;
    }
}

void move_one(FmMoveUpReport& out, const QString& from, const QString& to)
{
    using S = FmItemOutcome::Status;
    const QString dir = fm_parent(to);
    const QString name = to.mid(to.lastIndexOf(u'/') + 1);
    QString error;
    if (!make_dirs(dir, &error)) {
        out.moves.add(from, S::Failed, error);
        return;
    }
    for (qint64 n = 0;; ++n) {
        const QString candidate = n == 0 ? to : fm_join(dir, fm_numbered_name(name, n));
        if (fm_lexists(candidate))
            continue;
        const NoReplaceRename done = rename_no_replace(from, candidate);
        if (done.outcome == NoReplaceRename::Outcome::TargetExists)
            continue;
        if (done.outcome == NoReplaceRename::Outcome::Renamed) {
            out.moves.add(from, S::Done, candidate);
            ++out.moved;
        } else {
            out.moves.add(from, S::Failed, done.error);
        }
        return;
    }
}

// Removes, bottom-up, the folders below `base` whose listing held nothing
// when the walk entered them.
qint64 remove_empty_below(const QString& base)
{
    struct Frame {
        QString path;
        std::vector<QString> children;
        std::size_t next = 0;
        bool empty = false;
    };
    auto enter = [](const QString& path) {
        Frame f{path, {}, 0, false};
        if (const auto listing = list_dir_in_name_order(path)) {
            f.empty = listing->empty();
            for (const DirEntry& e : *listing)
                if (is_walked_dir(e))
                    f.children.push_back(fm_join(path, e.name));
        }
        return f;
    };
    qint64 removed = 0;
    const QString base_abs = fm_clean_abs(base);
    std::vector<Frame> stack{enter(base)};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.children.size()) {
            const QString child = top.children[top.next++];
            stack.push_back(enter(child));
            continue;
        }
        const Frame done = std::move(top);
        stack.pop_back();
        if (done.empty && fm_clean_abs(done.path) != base_abs && remove_empty_dir(done.path))
            ++removed;
    }
    return removed;
}

} // namespace fm_batch_walks_detail

FmKeywordFolders fm_make_keyword_folders(const QString& dst, const QStringList& keywords)
{
    FmKeywordFolders out;
    QString error;
    if (!make_dirs(dst, &error)) {
        out.error = QStringLiteral("无法创建目标文件夹：") + error;
        return out;
    }
    for (const QString& kw : keywords) {
        const QString dir = fm_join(dst, kw);
        error = portable_name_problem(kw);
        if (error.isEmpty() && make_dirs(dir, &error)) {
            out.dirs.emplace_back(kw, dir);
            continue;
        }
        out.error = QStringLiteral("无法创建子文件夹「") + kw + QStringLiteral("」：") + error;
        return out;
    }
    return out;
}

FmBatchReport fm_copy_matches(const QString& src, const std::vector<std::pair<QString, QString>>& keyword_dirs)
{
    using namespace fm_batch_walks_detail;
    FmBatchReport report;
    QHash<QString, qint64> taken;
    walk_top_down(src, [&](const QString& dir, const std::vector<DirEntry>& listing) {
        for (const DirEntry& e : listing) {
            if (e.kind == DirEntry::Kind::Dir)
                continue;
            for (const auto& [kw, kw_dir] : keyword_dirs)
                if (e.name.contains(kw))
                    copy_one(report, taken, fm_join(dir, e.name), kw_dir, e.name);
        }
    });
    return report;
}

FmMoveUpReport fm_move_up(const QStringList& folders)
{
    using namespace fm_batch_walks_detail;
    FmMoveUpReport out;
    for (const QString& base : folders) {
        if (!base.startsWith(u'/') || !path_is_dir(base))
            continue;
        const QString base_abs = fm_clean_abs(base);
        std::vector<std::pair<QString, QString>> ops;
        walk_top_down(base, [&](const QString& dir, const std::vector<DirEntry>& listing) {
            if (fm_clean_abs(dir) == base_abs)
                return;
            const QString parent = fm_parent(dir);
            for (const DirEntry& e : listing) {
                if (e.kind == DirEntry::Kind::Dir)
                    continue;
                const QString from = fm_join(dir, e.name);
                const QString to = fm_join(parent, e.name);
                if (fm_clean_abs(from) != fm_clean_abs(to))
                    ops.emplace_back(from, to);
            }
        });
        for (const auto& [from, to] : ops)
            move_one(out, from, to);
        out.removed += remove_empty_below(base);
    }
    return out;
}

} // namespace brindle
