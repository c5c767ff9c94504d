#include "file_extract/fm_scan_db.h"

#include "Calendar/core/sqlite_connection.h"
#include "platform/dir_listing.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <climits>
#include <memory>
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

QByteArray last_component(const QByteArray& path)
{
    if (path == "/")
        return {};
    QByteArray p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p.mid(p.lastIndexOf('/') + 1);
}

QByteArray join_path(const QByteArray& dir, const QByteArray& name)
{
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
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

struct PendingRow {
    QByteArray path, name, folder;
    int is_file = 0;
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
    }

    bool stopped() const { return stopped_; }
    qint64 count() const { return cnt_; }

    void add(const QByteArray& path, const QByteArray& name, const QByteArray& folder, int is_file)
    {
        if (cnt_ + qint64(batch_.size()) >= max_entries_) {
            stopped_ = true;
            return;
        }
        batch_.push_back({as_utf8(path), as_utf8(name), as_utf8(folder), is_file});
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
        const auto listing = list_dir_in_name_order(src);
        if (!listing)
            return;
        const QByteArray base = absolute_clean(src);
        const QByteArray folder = last_component(QFile::encodeName(src));
        const DirEntry::Kind wanted = files ? DirEntry::Kind::File : DirEntry::Kind::Dir;
        for (const DirEntry& e : *listing) {
            if (stopped_)
                return;
            if (e.kind != wanted)
                continue;
            try {
                add(join_path(base, e.raw_name), e.raw_name, folder, files ? 1 : 0);
            } catch (...) {
            }
        }
    }

    void walk_all(const QString& src, bool files)
    {
        const QByteArray root = absolute_clean(src);
        std::vector<QByteArray> stack{root};
        QSet<QByteArray> seen{folder_key(root)};
        while (!stack.empty() && !stopped_) {
            const QByteArray current = std::move(stack.back());
            stack.pop_back();
            const auto listing = list_dir_in_name_order(current);
            if (!listing)
                continue;
            const QByteArray folder = last_component(current);
            for (const DirEntry& e : *listing) {
                if (stopped_)
                    break;
                try {
                    if (e.kind == DirEntry::Kind::File) {
                        if (files)
                            add(join_path(current, e.raw_name), e.raw_name, folder, 1);
                        continue;
                    }
                    if (e.kind != DirEntry::Kind::Dir)
                        continue;
                    const QByteArray path = join_path(current, e.raw_name);
                    const QByteArray key = folder_key(path);
                    if (seen.contains(key))
                        continue;
                    seen.insert(key);
                    if (!files)
                        add(path, e.raw_name, folder, 0);
                    stack.push_back(path);
                } catch (...) {
                }
            }
        }
    }

private:
    [[noreturn]] void fail() const
    {
        throw SqliteError(sqlite3_extended_errcode(db_.handle()), sqlite3_errmsg(db_.handle()));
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
                sqlite3_bind_text(stmt, p + 1, row.path.constData(), int(row.path.size()), SQLITE_STATIC);
                sqlite3_bind_text(stmt, p + 2, row.name.constData(), int(row.name.size()), SQLITE_STATIC);
                sqlite3_bind_text(stmt, p + 3, row.folder.constData(), int(row.folder.size()), SQLITE_STATIC);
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
