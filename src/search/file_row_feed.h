#pragma once
// A table-valued function over file rows held in memory, so a batch goes
// into the files table with one statement ("INSERT ... SELECT ... FROM
// brindle_file_rows(?)") instead of one statement per row: the work SQLite
// does per statement was as large as the insert itself.
#include <QString>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace brindle {

class FileRowFeed {
public:
    struct Row {
        qint64 dir = 0;
        // The name as UTF-8 when given (no conversion per row), else as UTF-16.
        const char* name_utf8 = nullptr;
        int name_utf8_bytes = 0;
        const QString* name = nullptr;
        qint64 size = 0;
        qint64 mtime_ms = 0;
        int kind = 0;
    };

    // The function's name in SQL; its columns are dir, name, size, mtime, kind.
    static const char* const NAME;

    // Makes the function known to the connection; again is harmless.
    static void register_on(sqlite3* db);
    // Hands `rows` to parameter `index` of a statement reading the function;
    // they must outlive its steps.
    static int bind(sqlite3_stmt* stmt, int index, const std::vector<Row>* rows);
};

} // namespace brindle
