#include "search/file_row_feed.h"

#include <cstring>
#include <sqlite3.h>

namespace brindle {

const char* const FileRowFeed::NAME = "brindle_file_rows";

namespace file_row_feed_detail {

constexpr int kRowsColumn = 5; // the hidden argument: the rows pointer

struct FeedCursor {
    sqlite3_vtab_cursor base;
    const std::vector<FileRowFeed::Row>* rows = nullptr;
    std::size_t at = 0;
};

int feed_connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**)
{
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(dir, name, size, mtime, kind, rows HIDDEN)");
    if (rc != SQLITE_OK)
        return rc;
    auto* vtab = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
    if (!vtab)
        return SQLITE_NOMEM;
    std::memset(vtab, 0, sizeof *vtab);
    *out = vtab;
    return SQLITE_OK;
}

int feed_disconnect(sqlite3_vtab* vtab)
{
    sqlite3_free(vtab);
    return SQLITE_OK;
}

// Only a read that passes the rows pointer has rows to read.
int feed_best_index(sqlite3_vtab*, sqlite3_index_info* info)
{
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.iColumn == kRowsColumn && c.op == SQLITE_INDEX_CONSTRAINT_EQ && c.usable) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->estimatedCost = 1;
            return SQLITE_OK;
        }
    }
    return SQLITE_CONSTRAINT;
}

int feed_open(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    auto* cursor = new (std::nothrow) FeedCursor();
    if (!cursor)
        return SQLITE_NOMEM;
    *out = &cursor->base;
    return SQLITE_OK;
}

int feed_close(sqlite3_vtab_cursor* cursor)
{
    delete reinterpret_cast<FeedCursor*>(cursor);
    return SQLITE_OK;
}

int feed_filter(sqlite3_vtab_cursor* base, int, const char*, int argc, sqlite3_value** argv)
{
    auto* cursor = reinterpret_cast<FeedCursor*>(base);
    cursor->rows = argc > 0
        ? static_cast<const std::vector<FileRowFeed::Row>*>(sqlite3_value_pointer(argv[0], FileRowFeed::NAME))
        : nullptr;
    cursor->at = 0;
    return SQLITE_OK;
}

int feed_next(sqlite3_vtab_cursor* base)
{
    ++reinterpret_cast<FeedCursor*>(base)->at;
    return SQLITE_OK;
}

int feed_eof(sqlite3_vtab_cursor* base)
{
    const auto* cursor = reinterpret_cast<FeedCursor*>(base);
    return !cursor->rows || cursor->at >= cursor->rows->size();
}

int feed_column(sqlite3_vtab_cursor* base, sqlite3_context* ctx, int column)
{
    const auto* cursor = reinterpret_cast<FeedCursor*>(base);
    const FileRowFeed::Row& row = (*cursor->rows)[cursor->at];
    switch (column) {
    case 0:
        sqlite3_result_int64(ctx, row.dir);
        break;
    case 1:
        if (row.name_utf8)
            sqlite3_result_text(ctx, row.name_utf8, row.name_utf8_bytes, SQLITE_STATIC);
        else
            sqlite3_result_text16(ctx, row.name->utf16(), int(row.name->size() * 2), SQLITE_STATIC);
        break;
    case 2:
        sqlite3_result_int64(ctx, row.size);
        break;
    case 3:
        sqlite3_result_int64(ctx, row.mtime_ms);
        break;
    case 4:
        sqlite3_result_int(ctx, row.kind);
        break;
    default:
        sqlite3_result_null(ctx);
    }
    return SQLITE_OK;
}

int feed_rowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid)
{
    *rowid = sqlite3_int64(reinterpret_cast<FeedCursor*>(base)->at);
    return SQLITE_OK;
}

// Eponymous only (no xCreate): it exists in every schema without a CREATE.
const sqlite3_module kFeedModule = {
    0,               // iVersion
    nullptr,         // xCreate
    feed_connect,    // xConnect
    feed_best_index, // xBestIndex
    feed_disconnect, // xDisconnect
    nullptr,         // xDestroy
    feed_open,       // xOpen
    feed_close,      // xClose
    feed_filter,     // xFilter
    feed_next,       // xNext
    feed_eof,        // xEof
    feed_column,     // xColumn
    feed_rowid,      // xRowid
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

} // namespace file_row_feed_detail

void FileRowFeed::register_on(sqlite3* db)
{
    sqlite3_create_module(db, NAME, &file_row_feed_detail::kFeedModule, nullptr);
}

int FileRowFeed::bind(sqlite3_stmt* stmt, int index, const std::vector<Row>* rows)
{
    return sqlite3_bind_pointer(stmt, index, const_cast<std::vector<Row>*>(rows), NAME, nullptr);
}

} // namespace brindle
