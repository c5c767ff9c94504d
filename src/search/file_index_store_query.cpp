#include "search/file_index_store.h"

#include "search/file_filter_query.h"
#include "search/index_schema.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/search_constants.h"

#include <QSet>

namespace brindle {

FileFilterQuery FileIndexStore::iter_filter(const QString& root, const QStringList& keywords, std::optional<int> kind,
                                            std::function<bool()> cancel_check, const QStringList& left_out)
{
    return FileFilterQuery(this, root, keywords, kind, std::move(cancel_check), left_out);
}

qint64 FileIndexStore::count_files(const QString& root, std::optional<int> kind, std::function<bool()> cancel_check,
                                   const QStringList& left_out)
{
    IndexConn conn = read_conn(root);
    if (cancel_check)
        conn->set_progress_handler(20000, std::move(cancel_check));
    try {
        const auto rid = conn->scalar(QStringLiteral("SELECT id FROM roots WHERE root=?"), {_key(root)});
        if (!rid)
            return 0;
        const QString of_kind =
            kind ? QStringLiteral(" AND ") + kind_filter_sql(QStringLiteral("f.kind"), *kind) : QString();
        std::vector<QVariant> params{*rid};
        if (kind)
            params.push_back(*kind);
        qint64 count = conn->scalar(QStringLiteral("SELECT COUNT(*) FROM files f WHERE f.root_id=?") + of_kind, params)
                           .value_or(0)
                           .toLongLong();
        // The left-out folders lie apart: each one's rows are taken away once.
        std::vector<QVariant> within_params;
        const QStringList within =
            FileFilterQuery::within_tests(*conn, rid->toLongLong(), left_out, QStringLiteral("d.path"), within_params);
        for (int i = 0; i < within.size(); ++i) {
            std::vector<QVariant> p = params;
            p.push_back(*rid);
            p.insert(p.end(), within_params.begin() + 3 * i, within_params.begin() + 3 * i + 3);
            // From the folders, each one's rows by the unique index: only the
            // rows of the left-out folders are read ("+" keeps the kind index out).
            count -= conn->scalar(QStringLiteral("SELECT COUNT(*) FROM dirs d CROSS JOIN files f ON f.dir=d.id "
                                                 "WHERE f.root_id=?")
                                      + (kind ? QStringLiteral(" AND +f.kind=?") : QString())
                                      + QStringLiteral(" AND d.root_id=? AND ") + within[i],
                                  p)
                         .value_or(0)
                         .toLongLong();
        }
        return count;
    } catch (const SqliteError& e) {
        if (e.interrupted())
            return 0;
        throw;
    }
}

QStringList FileIndexStore::all_dirs_ro(const QString& root, int limit)
{
    IndexConn conn = read_conn(root);
    const auto rid = conn->scalar(QStringLiteral("SELECT id FROM roots WHERE root=?"), {_key(root)});
    if (!rid)
        return {};
    QStringList out;
    SqliteQuery q = conn->query(QStringLiteral("SELECT path FROM dirs WHERE root_id=? LIMIT ?"), {*rid, limit});
    while (q.next())
        out.append(q.text(0));
    return out;
}

QStringList FileIndexStore::all_folders_ro(const QString& root, int limit)
{
    QStringList out = all_dirs_ro(root, limit);
    QSet<QString> seen(out.begin(), out.end());
    IndexConn conn = read_conn(root);
    const auto rid = conn->scalar(QStringLiteral("SELECT id FROM roots WHERE root=?"), {_key(root)});
    if (!rid)
        return out;
    const PathPolicy& policy = PathPolicy::current();
    SqliteQuery q =
        conn->query(QStringLiteral("SELECT d.path, f.name FROM files f JOIN dirs d ON f.dir=d.id "
                                   "WHERE f.root_id=? AND ")
                        + kind_filter_sql(QStringLiteral("f.kind"), KIND_FOLDER) + QStringLiteral(" LIMIT ?"),
                    {*rid, KIND_FOLDER, limit});
    while (q.next()) {
        const QString full = policy.join_dir_name(q.text(0), q.text(1));
        if (!seen.contains(full)) {
            seen.insert(full);
            out.append(full);
        }
    }
    return out;
}

} // namespace brindle
