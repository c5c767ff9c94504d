#pragma once
// A table-valued function over rowids held in memory
// ("brindle_rowid_list(?)", one column `value`, in the list's order), so a
// list of candidate rows is tested by one statement joined to the files
// table: a statement stepped again for each row cost five times as much.
#include <QtGlobal>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace brindle {

class RowidListFeed {
public:
    // The function's name in SQL.
    static const char* const NAME;

    // Makes the function known to the connection; again is harmless.
    static void register_on(sqlite3* db);
    // Hands `rowids` to parameter `index` of a statement reading the
    // function; they must outlive its steps.
    static int bind(sqlite3_stmt* stmt, int index, const std::vector<qint64>* rowids);
};

} // namespace brindle
