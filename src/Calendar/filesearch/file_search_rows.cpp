// Single result rows between two filter passes: does an entry match the
// query, which row shows a path, add or refresh one row, drop a path (and a
// folder's subtree). Rows are found by path key, never by position.
#include "Calendar/core/widgets/table_items.h"
#include "Calendar/filesearch/file_search_constants.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_item.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_folder_lists.h"
#include "Calendar/search_support/file_kinds.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/search_roots.h"
#include "Calendar/search_support/size_time_text.h"
#include "search/file_filter_query.h"
#include "search/file_index_store.h"
#include "search/nested_roots.h"

#include <QSet>

namespace brindle {

namespace file_search_rows_detail {

QString rows_last_component(const QString& full)
{
    const PathPolicy& policy = PathPolicy::current();
    int cut = full.lastIndexOf(policy.separator());
    if (policy.is_windows())
        cut = std::max(cut, int(full.lastIndexOf(QLatin1Char('/'))));
    return cut < 0 ? full : full.mid(cut + 1);
}

} // namespace file_search_rows_detail

using namespace file_search_rows_detail;

bool FileSearchFeature::_fs_row_matches(const QString& name, int kind) const
{
    return FileFilterQuery::takes(name, kind, query_keywords_, query_kind_);
}

int FileSearchFeature::_fs_row_of(const QString& full) const
{
    if (full.isEmpty() || !ui_.file_result_table)
        return -1;
    const QString key = _fs_path_key(full);
    for (int r = 0; r < ui_.file_result_table->rowCount(); ++r) {
        const QTableWidgetItem* it = ui_.file_result_table->item(r, 0);
        if (!it)
            continue;
        const QString p = it->data(Qt::UserRole).toString();
        if (!p.isEmpty() && _fs_path_key(p) == key)
            return r;
    }
    return -1;
}

bool FileSearchFeature::_fs_add_row(const QString& full, bool is_dir, qint64 size, double mtime)
{
    const QString name = rows_last_component(full);
    if (!ui_.file_result_table || !_fs_row_matches(name, _classify_kind(name, is_dir)))
        return false;
    const int existing = _fs_row_of(full);
    if (existing >= 0) {
        _fs_refresh_row_cells(existing, size, mtime);
        return false;
    }
    return _fs_append_row(full, is_dir, size, mtime);
}

bool FileSearchFeature::_fs_append_row(const QString& full, bool is_dir, qint64 size, double mtime, qint64 rowid,
                                       qint64 dir_id)
{
    ResultTable* table = ui_.file_result_table;
    const QString name = rows_last_component(full);
    if (display_count_ >= display_limit())
        return false;
    const QString dirname = PathPolicy::current().parent_of(full);
    const bool outer_frozen = table->updates_frozen();
    if (!outer_frozen)
        table->setUpdatesEnabled(false);
    auto* name_item = new ResultItem(name);
    name_item->setData(Qt::UserRole, full);
    name_item->setData(SORT_ROLE, name);
    if (is_dir)
        name_item->setData(FOLDER_ROLE, true);
    name_item->setToolTip(full);
    // Same check box as the filter's rows: a live row can join a batch action.
    name_item->setFlags(name_item->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    name_item->setCheckState(fs_checked_paths_.contains(_fs_path_key(full)) ? Qt::Checked : Qt::Unchecked);
    auto* dir_item = new ResultItem(dirname);
    dir_item->setData(SORT_ROLE, dirname);
    dir_item->setToolTip(dirname);
    dir_item->setFlags(dir_item->flags() & ~Qt::ItemIsEditable);
    auto* size_item = new ResultItem(_format_size(std::int64_t(size)));
    size_item->setData(SORT_ROLE, size);
    size_item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    size_item->setFlags(size_item->flags() & ~Qt::ItemIsEditable);
    auto* time_item = new ResultItem(_format_mtime(mtime));
    time_item->setData(SORT_ROLE, mtime);
    time_item->setTextAlignment(Qt::AlignCenter | Qt::AlignVCenter);
    time_item->setFlags(time_item->flags() & ~Qt::ItemIsEditable);
    const int row = table->rowCount();
    table->setRowCount(row + 1);
    table->setItem(row, 0, name_item);
    table->setItem(row, 1, dir_item);
    table->setItem(row, 2, size_item);
    table->setItem(row, 3, time_item);
    if (!outer_frozen)
        table->setUpdatesEnabled(true);
    search_results_.push_back(FileResultRow{name, dirname, size, mtime, is_dir, full, rowid, dir_id});
    ++display_count_;
    ++search_total_;
    return true;
}

int FileSearchFeature::_fs_remove_row(const QString& full, bool subtree)
{
    const QString key = full.isEmpty() ? QString() : _fs_path_key(full);
    auto hit = [&](const QString& p) {
        if (p.isEmpty() || key.isEmpty())
            return false;
        const QString pk = _fs_path_key(p);
        return pk == key || (subtree && _path_under_nc(pk, key));
    };
    int removed = 0;
    FileResultBatch kept;
    kept.reserve(search_results_.size());
    for (FileResultRow& r : search_results_) {
        if (hit(r.full))
            ++removed;
        else
            kept.push_back(std::move(r));
    }
    search_results_ = std::move(kept);
    if (removed > 0) {
        display_count_ = std::max(0, display_count_ - removed);
        search_total_ = std::max<qint64>(0, search_total_ - removed);
    }
    ResultTable* table = ui_.file_result_table;
    if (!table)
        return removed;
    std::vector<int> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem* it = table->item(r, 0);
        if (it && hit(it->data(Qt::UserRole).toString()))
            rows.push_back(r);
    }
    if (rows.empty())
        return removed;
    const bool outer_frozen = table->updates_frozen();
    if (!outer_frozen)
        table->setUpdatesEnabled(false);
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c)
            delete table->takeItem(*r, c);
        table->removeRow(*r);
    }
    if (!outer_frozen)
        table->setUpdatesEnabled(true);
    return removed;
}

void FileSearchFeature::row_renamed(const QString& old_path, const QString& new_path)
{
    const QString key = _fs_path_key(old_path);
    for (FileResultRow& r : search_results_)
        if (_fs_path_key(r.full) == key) {
            r.full = new_path;
            r.name = rows_last_component(new_path);
            // A new name has another place in the folder order: none is known.
            r.rowid = 0;
            r.dir_id = 0;
        }
}

std::optional<LiveRowPlan::Edits>
FileSearchFeature::_fs_plan_live_rows(const std::vector<UsnChangeRecord>& records) const
{
    // The roots in the order the last query read them.
    const QStringList& roots = filter_roots_.isEmpty() ? query_roots_ : filter_roots_;
    // A build drops the indexes of its whole database, and the rows of the
    // roots beside it then come in table order: places count only when
    // every root is built.
    bool built = true;
    for (const QString& r : query_roots_)
        built = built && file_index_ && file_index_->is_ready(r);
    // A path is listed under the innermost root holding it.
    const NestedRoots nested(roots);
    const auto root_of = [&](const QString& full) {
        const NestedRoots::Holding holding = nested.holding(full);
        return holding.isEmpty() ? -1 : holding.back();
    };
    const bool folder_order = FileFilterQuery::in_folder_order(query_keywords_, query_kind_);
    const auto place_of = [&](qint64 rowid, qint64 dir_id, const QString& name) -> std::optional<LiveRowPlan::Place> {
        if (rowid <= 0)
            return std::nullopt;
        return LiveRowPlan::Place{rowid, dir_id, folder_order ? name.toUtf8() : QByteArray()};
    };

    std::vector<LiveRowPlan::Shown> shown;
    shown.reserve(search_results_.size());
    for (const FileResultRow& r : search_results_) {
        const QString key = _fs_path_key(r.full);
        const int root = root_of(r.full);
        if (root < 0)
            return std::nullopt;
        shown.push_back({key, root, place_of(r.rowid, r.dir_id, r.name)});
    }
    std::vector<LiveRowPlan::Change> changes;
    changes.reserve(records.size());
    for (const UsnChangeRecord& rec : records) {
        const QString name = rows_last_component(rec.full);
        const QString key = _fs_path_key(rec.full);
        const int root = root_of(rec.full);
        changes.push_back({key, root, _fs_row_matches(name, _classify_kind(name, rec.is_dir)),
                           rec.kind == QLatin1String("add"), rec.is_dir, rec.edit,
                           built ? place_of(rec.rowid, rec.dir_id, name) : std::nullopt});
    }
    const LiveRowPlan::Bounds bounds{int(roots.size()), FileFilterQuery::row_limit(query_keywords_), display_limit(),
                                     folder_order, search_total_};
    return LiveRowPlan::plan(shown, changes, bounds,
                             [](const QString& key, const QString& folder) { return _path_under_nc(key, folder); });
}

bool FileSearchFeature::_fs_apply_live_edits(const std::vector<UsnChangeRecord>& records,
                                             const LiveRowPlan::Edits& edits)
{
    ResultTable* table = ui_.file_result_table;
    if (!table)
        return false;
    bool changed = !edits.added.empty() || !edits.dropped.isEmpty();
    if (!edits.dropped.isEmpty()) {
        FileResultBatch kept;
        kept.reserve(search_results_.size());
        for (FileResultRow& r : search_results_)
            if (!edits.dropped.contains(_fs_path_key(r.full)))
                kept.push_back(std::move(r));
        search_results_ = std::move(kept);
    }
    QHash<QString, int> row_of;
    std::vector<int> gone_rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem* it = table->item(r, 0);
        const QString p = it ? it->data(Qt::UserRole).toString() : QString();
        if (p.isEmpty())
            continue;
        const QString key = _fs_path_key(p);
        if (edits.dropped.contains(key))
            gone_rows.push_back(r);
        else if (!row_of.contains(key))
            row_of.insert(key, r);
    }
    for (int i : edits.refreshed) {
        const UsnChangeRecord& rec = records[std::size_t(i)];
        const auto hit = row_of.constFind(_fs_path_key(rec.full));
        if (hit != row_of.cend())
            _fs_refresh_row_cells(*hit, rec.size, rec.mtime);
    }
    const bool outer_frozen = table->updates_frozen();
    if (!outer_frozen)
        table->setUpdatesEnabled(false);
    for (auto r = gone_rows.rbegin(); r != gone_rows.rend(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c)
            delete table->takeItem(*r, c);
        table->removeRow(*r);
    }
    if (!outer_frozen)
        table->setUpdatesEnabled(true);
    display_count_ = int(search_results_.size());
    for (int i : edits.added) {
        const UsnChangeRecord& rec = records[std::size_t(i)];
        _fs_append_row(rec.full, rec.is_dir, rec.size, rec.mtime, rec.rowid, rec.dir_id);
    }
    display_count_ = int(search_results_.size());
    search_total_ = edits.total;
    return changed;
}

void FileSearchFeature::_fs_refresh_row_cells(int row, qint64 size, double mtime)
{
    ResultTable* table = ui_.file_result_table;
    if (QTableWidgetItem* s = table->item(row, 2)) {
        s->setText(_format_size(std::int64_t(size)));
        s->setData(SORT_ROLE, size);
    }
    if (QTableWidgetItem* t = table->item(row, 3)) {
        t->setText(_format_mtime(mtime));
        t->setData(SORT_ROLE, mtime);
    }
}

} // namespace brindle
