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
    const QString lower = name.toLower();
    for (const QString& k : query_keywords_)
        if (!lower.contains(k.toLower()))
            return false;
    return !query_kind_ || *query_kind_ == kind;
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

bool FileSearchFeature::_fs_append_row(const QString& full, bool is_dir, qint64 size, double mtime)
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
    search_results_.push_back(FileResultRow{name, dirname, size, mtime, is_dir, full});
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

bool FileSearchFeature::_fs_records_change_unshown_count(const std::vector<UsnChangeRecord>& records) const
{
    if (search_total_ <= display_count_ || !ui_.file_result_table)
        return false;
    QSet<QString> shown;
    for (int r = 0; r < ui_.file_result_table->rowCount(); ++r)
        if (const QTableWidgetItem* it = ui_.file_result_table->item(r, 0)) {
            const QString p = it->data(Qt::UserRole).toString();
            if (!p.isEmpty())
                shown.insert(_fs_path_key(p));
        }
    for (const UsnChangeRecord& rec : records) {
        const QString name = rows_last_component(rec.full);
        const bool matches = _fs_row_matches(name, _classify_kind(name, rec.is_dir));
        if (rec.kind == QLatin1String("add") && matches && !shown.contains(_fs_path_key(rec.full)))
            return true;
        if (rec.kind == QLatin1String("remove") && (rec.is_dir || (matches && !shown.contains(_fs_path_key(rec.full)))))
            return true;
    }
    return false;
}

bool FileSearchFeature::_fs_apply_row_records(const std::vector<UsnChangeRecord>& records)
{
    ResultTable* table = ui_.file_result_table;
    if (!table)
        return false;
    // Keys of the rows and records, computed once; gone ones are marked and
    // dropped together at the end, rows bottom-up.
    std::vector<QString> row_keys;
    QMultiHash<QString, int> rows_by_key;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem* it = table->item(r, 0);
        const QString p = it ? it->data(Qt::UserRole).toString() : QString();
        row_keys.push_back(p.isEmpty() ? QString() : _fs_path_key(p));
        if (!row_keys.back().isEmpty())
            rows_by_key.insert(row_keys.back(), r);
    }
    std::vector<QString> result_keys;
    QMultiHash<QString, int> results_by_key;
    for (const FileResultRow& r : search_results_) {
        result_keys.push_back(r.full.isEmpty() ? QString() : _fs_path_key(r.full));
        if (!result_keys.back().isEmpty())
            results_by_key.insert(result_keys.back(), int(result_keys.size()) - 1);
    }
    std::vector<char> row_gone(row_keys.size(), 0);
    std::vector<char> result_gone(result_keys.size(), 0);
    bool changed = false;

    // Marks the entries at or (for a folder) under `key`; returns how many were new.
    auto mark = [&](const QString& key, bool subtree, const std::vector<QString>& keys,
                    QMultiHash<QString, int>& by_key, std::vector<char>& gone) {
        int n = 0;
        if (!subtree) {
            for (int i : by_key.values(key))
                if (!gone[std::size_t(i)]) {
                    gone[std::size_t(i)] = 1;
                    ++n;
                }
            by_key.remove(key);
            return n;
        }
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (!gone[i] && !keys[i].isEmpty() && (keys[i] == key || _path_under_nc(keys[i], key))) {
                gone[i] = 1;
                by_key.remove(keys[i], int(i));
                ++n;
            }
        return n;
    };

    for (const UsnChangeRecord& rec : records) {
        const QString key = _fs_path_key(rec.full);
        if (key.isEmpty())
            continue;
        if (rec.kind == QLatin1String("add")) {
            const QString name = rows_last_component(rec.full);
            if (!_fs_row_matches(name, _classify_kind(name, rec.is_dir)))
                continue;
            const QList<int> live = rows_by_key.values(key);
            if (!live.isEmpty()) {
                const int row = *std::min_element(live.begin(), live.end());
                _fs_refresh_row_cells(row, rec.size, rec.mtime);
                if (!results_by_key.contains(key)) {
                    // A row renamed in place already shows the new path; the
                    // old one's removal took it out of the results and the count.
                    search_results_.push_back(FileResultRow{rows_last_component(rec.full),
                                                            PathPolicy::current().parent_of(rec.full), rec.size,
                                                            rec.mtime, rec.is_dir, rec.full});
                    result_keys.push_back(key);
                    result_gone.push_back(0);
                    results_by_key.insert(key, int(result_keys.size()) - 1);
                    ++display_count_;
                    ++search_total_;
                }
                continue;
            }
            const int row = table->rowCount();
            if (!_fs_append_row(rec.full, rec.is_dir, rec.size, rec.mtime)) {
                ++search_total_; // a new match beyond the rows shown
                continue;
            }
            changed = true;
            row_keys.push_back(key);
            row_gone.push_back(0);
            rows_by_key.insert(key, row);
            result_keys.push_back(key);
            result_gone.push_back(0);
            results_by_key.insert(key, int(result_keys.size()) - 1);
        } else if (rec.kind == QLatin1String("remove")) {
            const int removed = mark(key, rec.is_dir, result_keys, results_by_key, result_gone);
            const int rows = mark(key, rec.is_dir, row_keys, rows_by_key, row_gone);
            if (removed > 0) {
                display_count_ = std::max(0, display_count_ - removed);
                search_total_ = std::max<qint64>(0, search_total_ - removed);
            }
            changed = changed || removed > 0 || rows > 0;
        }
    }

    FileResultBatch kept;
    kept.reserve(search_results_.size());
    for (std::size_t i = 0; i < search_results_.size(); ++i)
        if (!result_gone[i])
            kept.push_back(std::move(search_results_[i]));
    search_results_ = std::move(kept);
    const bool outer_frozen = table->updates_frozen();
    if (!outer_frozen)
        table->setUpdatesEnabled(false);
    for (int r = int(row_gone.size()) - 1; r >= 0; --r) {
        if (!row_gone[std::size_t(r)])
            continue;
        for (int c = 0; c < table->columnCount(); ++c)
            delete table->takeItem(r, c);
        table->removeRow(r);
    }
    if (!outer_frozen)
        table->setUpdatesEnabled(true);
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
