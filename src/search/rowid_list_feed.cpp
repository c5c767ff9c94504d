#include "search/rowid_list_feed.h"

#include <new>
#include <sqlite3.h>

namespace brindle {

const char* const RowidListFeed::NAME = "brindle_rowid_list";

namespace rowid_list_feed_detail {

using Rowids = std::vector<qint64>;

struct ListCursor {
    sqlite3_vtab_cursor base{};
    const Rowids* rowids = nullptr;
    std::size_t at = 0;
};

ListCursor& cursor_of(sqlite3_vtab_cursor* base)
{
    return *reinterpret_cast<ListCursor*>(base);
}

int list_connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**)
{
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(value, list HIDDEN)");
    if (rc != SQLITE_OK)
        return rc;
    *out = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
    if (!*out)
        return SQLITE_NOMEM;
    **out = sqlite3_vtab{};
    return SQLITE_OK;
}

// Rows only for a read that passes the list: column 1 is the hidden argument.
int list_best_index(sqlite3_vtab*, sqlite3_index_info* info)
{
    for (int i = 0; i < info->nConstraint; ++i) {
        if (info->aConstraint[i].iColumn != 1 || info->aConstraint[i].op != SQLITE_INDEX_CONSTRAINT_EQ
            || !info->aConstraint[i].usable)
            continue;
        info->aConstraintUsage[i].argvIndex = 1;
        info->aConstraintUsage[i].omit = 1;
        info->estimatedCost = 1;
        return SQLITE_OK;
    }
    return SQLITE_CONSTRAINT;
}

sqlite3_module list_module()
{
    sqlite3_module m{};
    m.xConnect = list_connect;
    m.xBestIndex = list_best_index;
    m.xDisconnect = [](sqlite3_vtab* vtab) {
        sqlite3_free(vtab);
        return SQLITE_OK;
    };
    m.xOpen = [](sqlite3_vtab*, sqlite3_vtab_cursor** out) {
        auto* cursor = new (std::nothrow) ListCursor();
        *out = cursor ? &cursor->base : nullptr;
        return cursor ? SQLITE_OK : SQLITE_NOMEM;
    };
    m.xClose = [](sqlite3_vtab_cursor* base) {
        delete &cursor_of(base);
        return SQLITE_OK;
    };
    m.xFilter = [](sqlite3_vtab_cursor* base, int, const char*, int argc, sqlite3_value** argv) {
        ListCursor& c = cursor_of(base);
        c.rowids = argc > 0 ? static_cast<const Rowids*>(sqlite3_value_pointer(argv[0], RowidListFeed::NAME)) : nullptr;
        c.at = 0;
        return SQLITE_OK;
    };
    m.xNext = [](sqlite3_vtab_cursor* base) {
        ++cursor_of(base).at;
        return SQLITE_OK;
    };
    m.xEof = [](sqlite3_vtab_cursor* base) {
        const ListCursor& c = cursor_of(base);
        return int(!c.rowids || c.at >= c.rowids->size());
    };
    m.xColumn = [](sqlite3_vtab_cursor* base, sqlite3_context* ctx, int column) {
        const ListCursor& c = cursor_of(base);
        if (column == 0)
            sqlite3_result_int64(ctx, (*c.rowids)[c.at]);
        else
            sqlite3_result_null(ctx);
        return SQLITE_OK;
    };
    m.xRowid = [](sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
        *rowid = sqlite3_int64(cursor_of(base).at);
        return SQLITE_OK;
    };
    return m;
}

// Eponymous only (no xCreate): it exists in every schema without a CREATE.
const sqlite3_module kListModule = list_module();

} // namespace rowid_list_feed_detail

void RowidListFeed::register_on(sqlite3* db)
{
    sqlite3_create_module(db, NAME, &rowid_list_feed_detail::kListModule, nullptr);
}

int RowidListFeed::bind(sqlite3_stmt* stmt, int index, const std::vector<qint64>* rowids)
{
    return sqlite3_bind_pointer(stmt, index, const_cast<std::vector<qint64>*>(rowids), NAME, nullptr);
}

} // namespace brindle
