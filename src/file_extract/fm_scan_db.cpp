#include "file_extract/fm_scan_db.h"

#include "Calendar/core/sqlite_connection.h"
#include "platform/dir_listing.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <climits>
#include <memory>
#include <string>
#include <sqlite3.h>
#include <cstdlib>
#include <vector>

namespace brindle {

namespace fm_scan_db_detail {

const char* const kInsert = "INSERT INTO entries(path,name,folder,is_file) VALUES(?,?,?,?)";
// Rows per statement on the batch path: one statement step per 100 rows
// costs far less than one per row, and gives the same rows and ids.
constexpr int kRowsPerInsert = 100;

QByteArray multi_row_insert()
{
    QByteArray sql = "INSERT INTO entries(path,name,folder,is_file) VALUES(?,?,?,?)";
    for (int i = 1; i < kRowsPerInsert; ++i)
        sql += ",(?,?,?,?)";
    return sql;
}

// Paths travel as the file system's bytes; the table gets UTF-8 text (a
// name that is not UTF-8 goes in as its decoded form).
QByteArray as_utf8(const QByteArray& raw)
{
    return raw.isValidUtf8() ? raw : QFile::decodeName(raw).toUtf8();
}

bool is_utf8(QByteArrayView raw)
{
    for (const char ch : raw)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return raw.isValidUtf8();
    return true;
}

QByteArray last_component(const QByteArray& path)
{
    if (path == "/")
        return {};
    QByteArray p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p.mid(p.lastIndexOf('/') + 1);
}

QByteArray join_path(const QByteArray& dir, QByteArrayView name)
{
    QByteArray path = dir;
    if (!path.endsWith('/'))
        path += '/';
    return path += name;
}

QByteArray absolute_clean(const QString& path)
{
    return QFile::encodeName(
        QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path)));
}

// The key under which a folder counts as taken: its real path.
QByteArray folder_key(const QByteArray& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.constData(), resolved))
        return QByteArray(resolved);
    return QFile::encodeName(QDir::cleanPath(QFile::decodeName(path)));
}

// One recorded row: its three texts are slices of the batch's text buffer.
struct TextSlice {
    qsizetype at = 0, size = 0;
};

struct PendingRow {
    TextSlice path, name, folder;
    int is_file = 0;
};

// The folder whose listing is being recorded: its path and last component
// as they go into the table, and whether its path bytes are UTF-8.
struct ListedFolder {
    QByteArray dir;
    QByteArray folder_utf8;
    bool dir_is_utf8 = true;
    TextSlice folder_in_batch;
    bool folder_written = false;
};

struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

class Scan {
public:
    Scan(SqliteConnection& db, const std::function<void(qint64)>& on_progress,
         const std::function<bool()>& is_cancelled, qint64 max_entries)
        : db_(db), on_progress_(on_progress), is_cancelled_(is_cancelled), max_entries_(max_entries)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_.handle(), kInsert, -1, &stmt, nullptr) != SQLITE_OK)
            fail();
        insert_.reset(stmt);
        const QByteArray many = multi_row_insert();
        stmt = nullptr;
        if (sqlite3_prepare_v2(db_.handle(), many.constData(), int(many.size()), &stmt, nullptr) != SQLITE_OK)
            fail();
        insert_many_.reset(stmt);
        batch_.reserve(FM_SCAN_BATCH);
        text_.reserve(FM_SCAN_BATCH * 128);
    }

    bool stopped() const { return stopped_; }
    qint64 count() const { return cnt_; }

    void enter_folder(const QByteArray& dir, const QByteArray& folder)
    {
        listed_.dir = dir;
        listed_.dir_is_utf8 = is_utf8(dir);
        listed_.folder_utf8 = as_utf8(folder);
        listed_.folder_written = false;
    }

    // Records the entry `name` of the folder entered last. Its path is
    // that folder's path joined with the name, written once into the batch
    // text with the name as its tail.
    void add(QByteArrayView name, int is_file)
    {
        if (cnt_ + qint64(batch_.size()) >= max_entries_) {
            stopped_ = true;
            return;
        }
        PendingRow row;
        row.is_file = is_file;
        if (listed_.dir_is_utf8 && is_utf8(name)) {
            row.path.at = qsizetype(text_.size());
            text_.append(listed_.dir.constData(), size_t(listed_.dir.size()));
            if (!listed_.dir.endsWith('/'))
                text_.push_back('/');
            text_.append(name.constData(), size_t(name.size()));
            row.path.size = qsizetype(text_.size()) - row.path.at;
            row.name = {qsizetype(text_.size()) - name.size(), name.size()};
        } else {
            row.path = append_text(as_utf8(join_path(listed_.dir, name)));
            row.name = append_text(as_utf8(name.toByteArray()));
        }
        if (!listed_.folder_written) {
            listed_.folder_in_batch = append_text(listed_.folder_utf8);
            listed_.folder_written = true;
        }
        row.folder = listed_.folder_in_batch;
        batch_.push_back(row);
        if (batch_.size() >= FM_SCAN_BATCH)
            flush();
    }

    // One transaction per batch; a failed write keeps every row of the
    // batch for the next attempt.
    void flush()
    {
        if (!batch_.empty()) {
            try {
                write_batch();
            } catch (...) {
                if (db_.in_transaction())
                    db_.rollback();
                throw;
            }
            cnt_ += qint64(batch_.size());
            batch_.clear();
            text_.clear();
            listed_.folder_written = false;
            if (on_progress_) {
                try {
                    on_progress_(cnt_);
                } catch (...) {
                }
            }
        }
        if (is_cancelled_ && is_cancelled_())
            stopped_ = true;
    }

    void walk_single(const QString& src, bool files)
    {
        enter_folder(absolute_clean(src), last_component(QFile::encodeName(src)));
        const DirEntry::Kind wanted = files ? DirEntry::Kind::File : DirEntry::Kind::Dir;
        for_each_in_name_order(QFile::encodeName(src), [&](QByteArrayView name, DirEntry::Kind kind) {
            if (stopped_)
                return false;
            if (kind == wanted) {
                try {
                    add(name, files ? 1 : 0);
                } catch (...) {
                }
            }
            return true;
        });
    }

    void walk_all(const QString& src, bool files)
    {
        const QByteArray root = absolute_clean(src);
        std::vector<QByteArray> stack{root};
        QSet<QByteArray> seen{folder_key(root)};
        while (!stack.empty() && !stopped_) {
            const QByteArray current = std::move(stack.back());
            stack.pop_back();
            enter_folder(current, last_component(current));
            for_each_in_name_order(current, [&](QByteArrayView name, DirEntry::Kind kind) {
                if (stopped_)
                    return false;
                try {
                    if (kind == DirEntry::Kind::File) {
                        if (files)
                            add(name, 1);
                        return true;
                    }
                    if (kind != DirEntry::Kind::Dir)
                        return true;
                    const QByteArray path = join_path(current, name);
                    const QByteArray key = folder_key(path);
                    if (seen.contains(key))
                        return true;
                    seen.insert(key);
                    if (!files)
                        add(name, 0);
                    stack.push_back(path);
                } catch (...) {
                }
                return true;
            });
        }
    }

private:
    TextSlice append_text(const QByteArray& text)
    {
        const TextSlice slice{qsizetype(text_.size()), text.size()};
        text_.append(text.constData(), size_t(text.size()));
        return slice;
    }

    [[noreturn]] void fail() const
    {
        throw SqliteError(sqlite3_extended_errcode(db_.handle()), sqlite3_errmsg(db_.handle()));
    }

    void bind_slice(sqlite3_stmt* stmt, int param, const TextSlice& slice) const
    {
        sqlite3_bind_text(stmt, param, text_.data() + slice.at, int(slice.size), SQLITE_STATIC);
    }

    void write_batch()
    {
        sqlite3* h = db_.handle();
        if (sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
        std::size_t i = 0;
        while (i < batch_.size()) {
            const bool many = batch_.size() - i >= std::size_t(kRowsPerInsert);
            sqlite3_stmt* stmt = many ? insert_many_.get() : insert_.get();
            const std::size_t rows = many ? std::size_t(kRowsPerInsert) : 1;
            sqlite3_reset(stmt);
            for (std::size_t k = 0; k < rows; ++k) {
                const PendingRow& row = batch_[i + k];
                const int p = int(k) * 4;
                bind_slice(stmt, p + 1, row.path);
                bind_slice(stmt, p + 2, row.name);
                bind_slice(stmt, p + 3, row.folder);
                sqlite3_bind_int(stmt, p + 4, row.is_file);
            }
            if (sqlite3_step(stmt) != SQLITE_DONE)
                fail();
            i += rows;
        }
        for (sqlite3_stmt* stmt : {insert_.get(), insert_many_.get()}) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
        if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }

    SqliteConnection& db_;
    const std::function<void(qint64)>& on_progress_;
    const std::function<bool()>& is_cancelled_;
    qint64 max_entries_;
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> insert_;
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> insert_many_;
    qint64 cnt_ = 0;
    std::vector<PendingRow> batch_;
    std::string text_;  // the texts of the rows in batch_, back to back
    ListedFolder listed_;
    bool stopped_ = false;
};

} // namespace fm_scan_db_detail

const QStringList& fm_scan_modes()
{
    static const QStringList modes = {QStringLiteral("单层级文件夹"), QStringLiteral("各层级文件夹"),
                                      QStringLiteral("单层级文件夹内文件"), QStringLiteral("各层级文件夹内文件")};
    return modes;
}

void _fm_prepare_db(const QString& db_path)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(db_path + suffix);
    auto db = SqliteConnection::open(db_path);
    db->execute(QStringLiteral("PRAGMA journal_mode=WAL"));
    db->execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    db->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS entries(id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT, "
                               "name TEXT, folder TEXT, is_file INTEGER, content TEXT DEFAULT '')"));
    db->execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_entries_file ON entries(is_file)"));
    if (db->in_transaction())
        db->commit();
}

qint64 _fm_build_index_db(const QString& db_path, const QString& src, const QString& mode,
                          const std::function<void(qint64)>& on_progress, const std::function<bool()>& is_cancelled,
                          qint64 max_entries)
{
    using namespace fm_scan_db_detail;
    _fm_prepare_db(db_path);
    auto db = SqliteConnection::open(db_path);
    Scan scan(*db, on_progress, is_cancelled, max_entries);
    const QStringList& modes = fm_scan_modes();
    auto finish = [&db] {
        try {
            if (db->in_transaction())
                db->commit();
        } catch (...) {
        }
    };
    try {
        if (mode == modes[0])
            scan.walk_single(src, false);
        else if (mode == modes[1])
            scan.walk_all(src, false);
        else if (mode == modes[2])
            scan.walk_single(src, true);
        else if (mode == modes[3])
            scan.walk_all(src, true);
        scan.flush();
    } catch (...) {
        try {
            scan.flush();
        } catch (...) {
            finish();
            throw;
        }
    }
    finish();
    return scan.count();
}

} // namespace brindle
