#include "file_extract/fm_scan_db.h"

#include "Calendar/core/sqlite_connection.h"
#include "platform/dir_listing.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <climits>
#include <cstdlib>
#include <vector>

namespace brindle {

namespace fm_scan_db_detail {

const QString kInsert = QStringLiteral("INSERT INTO entries(path,name,folder,is_file) VALUES(?,?,?,?)");

QString last_component(const QString& path)
{
    if (path == QLatin1String("/"))
        return {};
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

QString join_path(const QString& dir, const QString& name)
{
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

QString absolute_clean(const QString& path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

// The key under which a folder counts as taken: its real path.
QString folder_key(const QString& path)
{
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(path).constData(), resolved))
        return QFile::decodeName(resolved);
    return absolute_clean(path);
}

class Scan {
public:
    Scan(SqliteConnection& db, const std::function<void(qint64)>& on_progress,
         const std::function<bool()>& is_cancelled, qint64 max_entries)
        : db_(db), on_progress_(on_progress), is_cancelled_(is_cancelled), max_entries_(max_entries)
    {
        batch_.reserve(FM_SCAN_BATCH);
    }

    bool stopped() const { return stopped_; }
    qint64 count() const { return cnt_; }

    void add(const QString& path, const QString& name, const QString& folder, int is_file)
    {
        if (cnt_ + qint64(batch_.size()) >= max_entries_) {
            stopped_ = true;
            return;
        }
        batch_.push_back({path, name, folder, is_file});
        if (batch_.size() >= FM_SCAN_BATCH)
            flush();
    }

    // A failed write keeps every row of the batch for the next attempt.
    void flush()
    {
        if (!batch_.empty()) {
            try {
                db_.executemany(kInsert, batch_);
                db_.commit();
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
        const QString base = absolute_clean(src);
        const QString folder = last_component(src);
        const DirEntry::Kind wanted = files ? DirEntry::Kind::File : DirEntry::Kind::Dir;
        for (const DirEntry& e : *listing) {
            if (stopped_)
                return;
            if (e.kind != wanted)
                continue;
            try {
                add(join_path(base, e.name), e.name, folder, files ? 1 : 0);
            } catch (...) {
            }
        }
    }

    void walk_all(const QString& src, bool files)
    {
        const QString root = absolute_clean(src);
        std::vector<QString> stack{root};
        QSet<QString> seen{folder_key(root)};
        while (!stack.empty() && !stopped_) {
            const QString current = std::move(stack.back());
            stack.pop_back();
            const auto listing = list_dir_in_name_order(current);
            if (!listing)
                continue;
            const QString folder = last_component(current);
            for (const DirEntry& e : *listing) {
                if (stopped_)
                    break;
                try {
                    const QString path = join_path(current, e.name);
                    if (e.kind == DirEntry::Kind::File) {
                        if (files)
                            add(path, e.name, folder, 1);
                        continue;
                    }
                    if (e.kind != DirEntry::Kind::Dir)
                        continue;
                    const QString key = folder_key(path);
                    if (seen.contains(key))
                        continue;
                    seen.insert(key);
                    if (!files)
                        add(path, e.name, folder, 0);
                    stack.push_back(path);
                } catch (...) {
                }
            }
        }
    }

private:
    SqliteConnection& db_;
    const std::function<void(qint64)>& on_progress_;
    const std::function<bool()>& is_cancelled_;
    qint64 max_entries_;
    qint64 cnt_ = 0;
    std::vector<SqlParams> batch_;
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
