#include "file_extract/fm_scan_db.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/sqlite_connection.h"
#include "file_extract/fm_scan_batch.h"
#include "file_extract/fm_scan_batch_writer.h"
#include "platform/dir_listing.h"
#include "platform/fs_name_codec.h"
#include "platform/long_path_dir.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brindle {

namespace fm_scan_db_detail {

bool is_utf8(QByteArrayView raw)
{
    for (const char ch : raw)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return raw.isValidUtf8();
    return true;
}

// Paths travel as the file system's bytes; the table gets UTF-8 text (a
// name that is not UTF-8 goes in as its lossless spelling, so that the row
// still names the file).
QByteArray as_utf8(const QByteArray& raw)
{
    return is_utf8(raw) ? raw : fs_decode(raw.constData(), std::size_t(raw.size())).toUtf8();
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
    return fs_encode(QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path)));
}

// The key under which a folder counts as taken: its real path; `resolved`
// tells whether it is one. realpath gives up past PATH_MAX: such a folder
// is known by its device and inode, so that a link loop down there ends too.
QByteArray folder_key(const QByteArray& path, bool& resolved)
{
    char real[PATH_MAX];
    resolved = ::realpath(path.constData(), real) != nullptr;
    if (resolved)
        return QByteArray(real);
    struct stat st { };
    const int fd = open_dir_any_length(path);
    const bool known = fd >= 0 && ::fstat(fd, &st) == 0;
    if (fd >= 0)
        ::close(fd);
    if (known) // no path starts with a zero byte
        return QByteArray(1, '\0') + QByteArray::number(qulonglong(st.st_dev)) + ':'
            + QByteArray::number(qulonglong(st.st_ino));
    return QFile::encodeName(QDir::cleanPath(QFile::decodeName(path)));
}

// A folder still to be listed, with its key.
struct PendingFolder {
    QByteArray path;
    QByteArray key;
    bool key_resolved = false;
};

// The folder whose listing is being recorded: its path and last component
// as they go into the table, and whether its path bytes are UTF-8.
struct ListedFolder {
    QByteArray dir;
    QByteArray folder_utf8;
    bool dir_is_utf8 = true;
    FmScanBatch::Slice folder_in_batch;
    bool folder_written = false;
};

// The walk runs on the caller's thread and fills one batch while the writer
// commits earlier ones. Progress, cancellation and the cap are handled
// here at each handoff, so they see the same counts as a walk that writes
// each batch itself: progress reports every committed batch, and a batch
// handed over before a cancel is noticed is still committed.
class Scan {
public:
    Scan(SqliteConnection& db, const std::function<void(qint64)>& on_progress,
         const std::function<bool()>& is_cancelled, qint64 max_entries)
        : on_progress_(on_progress), is_cancelled_(is_cancelled), max_entries_(max_entries),
          writer_(std::make_unique<FmScanBatchWriter>(db.handle()))
    {
        batch_.rows.reserve(FM_SCAN_BATCH);
        batch_.text.reserve(FM_SCAN_BATCH * 128);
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

    // Records the entry `name` of the folder entered last (`known_utf8`: the
    // listing found the name valid UTF-8). Its path is that folder's path
    // joined with the name, written once into the batch text with the name
    // as its tail.
    void add(QByteArrayView name, int is_file, bool known_utf8)
    {
        if (cnt_ + qint64(writer_->in_flight()) + qint64(batch_.size()) >= max_entries_) {
            stopped_ = true;
            return;
        }
        FmScanBatch::Row row;
        row.is_file = is_file;
        std::string& text = batch_.text;
        if (listed_.dir_is_utf8 && (known_utf8 || is_utf8(name))) {
            row.path.at = qsizetype(text.size());
            text.append(listed_.dir.constData(), size_t(listed_.dir.size()));
            if (!listed_.dir.endsWith('/'))
                text.push_back('/');
            text.append(name.constData(), size_t(name.size()));
            row.path.size = qsizetype(text.size()) - row.path.at;
            row.name = {qsizetype(text.size()) - name.size(), name.size()};
        } else {
            row.path = append_text(as_utf8(join_path(listed_.dir, name)));
            row.name = append_text(as_utf8(name.toByteArray()));
        }
        if (!listed_.folder_written) {
            listed_.folder_in_batch = append_text(listed_.folder_utf8);
            listed_.folder_written = true;
        }
        row.folder = listed_.folder_in_batch;
        batch_.rows.push_back(row);
        if (batch_.size() >= FM_SCAN_BATCH)
            flush();
    }

    // Hands the batch to the writer once it has room. A failed write keeps
    // every row not committed, in front of the newer ones, for the next
    // attempt. `last` also waits until every batch is committed.
    void flush(bool last = false)
    {
        if (!batch_.empty()) {
            collect(FmScanBatchWriter::Wait::Room);
            writer_->submit(batch_);
            listed_.folder_written = false;
        }
        if (last)
            collect(FmScanBatchWriter::Wait::Idle);
        if (is_cancelled_ && is_cancelled_())
            stopped_ = true;
    }

    // Ends the writer after the batches handed over; the connection is the
    // caller's again.
    void stop_writer() { writer_.reset(); }

    void walk_single(const QString& src, bool files)
    {
        enter_folder(absolute_clean(src), last_component(QFile::encodeName(src)));
        const DirEntry::Kind wanted = files ? DirEntry::Kind::File : DirEntry::Kind::Dir;
        for_each_in_name_order(QFile::encodeName(src), [&](const ListedName& entry) {
            if (stopped_)
                return false;
            if (entry.kind == wanted) {
                try {
                    add(entry.name, files ? 1 : 0, entry.utf8);
                } catch (const std::exception&) {
                    _log_exc(QStringLiteral("FmScanDb.add_file"));
                }
            }
            return true;
        });
    }

    void walk_all(const QString& src, bool files)
    {
        PendingFolder root;
        root.path = absolute_clean(src);
        root.key = folder_key(root.path, root.key_resolved);
        QSet<QByteArray> seen{root.key};
        std::vector<PendingFolder> stack{std::move(root)};
        while (!stack.empty() && !stopped_) {
            const PendingFolder current = std::move(stack.back());
            stack.pop_back();
            enter_folder(current.path, last_component(current.path));
            for_each_in_name_order(current.path, [&](const ListedName& entry) {
                if (stopped_)
                    return false;
                try {
                    if (entry.kind == DirEntry::Kind::File) {
                        if (files)
                            add(entry.name, 1, entry.utf8);
                        return true;
                    }
                    if (entry.kind != DirEntry::Kind::Dir)
                        return true;
                    PendingFolder child;
                    child.path = join_path(current.path, entry.name);
                    // A folder that is no link, inside a resolved folder, has
                    // that folder's real path joined with its name as its own.
                    if (!entry.maybe_link && current.key_resolved) {
                        child.key = join_path(current.key, entry.name);
                        child.key_resolved = true;
                    } else {
                        child.key = folder_key(child.path, child.key_resolved);
                    }
                    if (seen.contains(child.key))
                        return true;
                    seen.insert(child.key);
                    if (!files)
                        add(entry.name, 0, entry.utf8);
                    stack.push_back(std::move(child));
                } catch (const std::exception&) {
                    _log_exc(QStringLiteral("FmScanDb.walk_entry"));
                }
                return true;
            });
        }
    }

private:
    FmScanBatch::Slice append_text(const QByteArray& text) { return batch_.append_text(text.constData(), text.size()); }

    void collect(FmScanBatchWriter::Wait until)
    {
        try {
            writer_->collect(until, batch_, [this](qsizetype written) { committed(written); });
        } catch (...) {
            // The rows not written now lead the batch, so its folder text moved.
            listed_.folder_written = false;
            throw;
        }
    }

    void committed(qsizetype rows)
    {
        cnt_ += qint64(rows);
        if (on_progress_) {
            try {
                on_progress_(cnt_);
            } catch (const std::exception&) {
                _log_exc(QStringLiteral("FmScanDb.on_progress"));
            }
        }
    }

    const std::function<void(qint64)>& on_progress_;
    const std::function<bool()>& is_cancelled_;
    qint64 max_entries_;
    std::unique_ptr<FmScanBatchWriter> writer_;
    qint64 cnt_ = 0;
    FmScanBatch batch_;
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
    auto finish = [&db, &scan] {
        scan.stop_writer();
        try {
            if (db->in_transaction())
                db->commit();
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("_fm_build_index_db"));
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
        scan.flush(true);
    } catch (...) {
        try {
            scan.flush(true);
        } catch (...) {
            finish();
            throw;
        }
    }
    finish();
    return scan.count();
}

} // namespace brindle
