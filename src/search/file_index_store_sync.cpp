#include "search/file_index_store.h"

#include "Calendar/search_support/file_kinds.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/size_time_text.h"
#include "platform/fs_name_codec.h"
#include "platform/long_path_dir.h"
#include "search/index_paths.h"
#include "search/root_bounds.h"

#include <QSet>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace brindle {

namespace file_index_store_sync_detail {

constexpr int kDeleteChunk = 800;

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

} // namespace file_index_store_sync_detail

DirChildren FileIndexStore::scan_dir(const QString& path, bool show_all, const RootBounds& bounds,
                                     const WalkChain& chain)
{
    using namespace file_index_store_sync_detail;
    DirChildren out;
    const int dir_fd = open_dir_any_length(fs_encode(path));
    if (dir_fd < 0)
        return out;
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(dir_fd));
    if (!dir) {
        ::close(dir_fd);
        return out;
    }
    const PathPolicy& policy = PathPolicy::current();
    const int fd = dirfd(dir.get());
    while (true) {
        errno = 0;
        const dirent* e = readdir(dir.get());
        if (!e) {
            if (errno != 0)
                throw std::system_error(errno, std::generic_category(), "scan_dir");
            break;
        }
        const char* raw = e->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        if (!show_all && raw[0] == '.')
            continue;
        struct stat st { };
        if (fstatat(fd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool is_dir = S_ISDIR(st.st_mode);
        if (is_dir && chain.holds(st.st_dev, st.st_ino))
            continue; // a loop, which the walks never list
        const QString name = fs_decode(raw);
        QString full = policy.join_dir_name(path, name);
        DirEntryInfo info{name,
                          is_dir ? 0 : qint64(st.st_size),
                          double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9,
                          is_dir,
                          is_dir && bounds.ends_at(index_root_key(full)),
                          st.st_dev,
                          st.st_ino};
        out.emplace_back(std::move(full), info);
    }
    return out;
}

DirChildren FileIndexStore::scan_dir(const QString& path, bool show_all)
{
    return scan_root_dir(path, path, show_all);
}

DirChildren FileIndexStore::scan_root_dir(const QString& root, const QString& path, bool show_all)
{
    const RootBounds bounds(root);
    const std::shared_ptr<const WalkChain> chain = bounds.chain_to(path);
    return chain ? scan_dir(path, show_all, bounds, *chain) : DirChildren();
}

QString FileIndexStore::dir_sig(const DirChildren& children)
{
    qint64 ms = 0;
    qint64 size = 0;
    for (const auto& [full, e] : children) {
        ms += _ms(e.mtime);
        size += e.size;
    }
    return QStringLiteral("%1:%2:%3").arg(children.size()).arg(ms).arg(size);
}

DirSyncResult FileIndexStore::sync_dir(SqliteConnection& conn, qint64 root_id, const QString& path,
                                       const DirChildren& children, const std::optional<QString>& sig, bool commit)
{
    DirSyncResult result;
    const PathPolicy& policy = PathPolicy::current();
    const qint64 did = _dir_id(conn, root_id, path);
    struct Stored {
        QVariant size, mtime;
        qint64 kind;
    };
    QHash<QString, Stored> stored;
    {
        SqliteQuery q = conn.query(
            QStringLiteral("SELECT name, size, mtime, kind FROM files WHERE root_id=? AND dir=?"), {root_id, did});
        while (q.next())
            stored.insert(q.text(0), {q.value(1), q.value(2), q.integer(3)});
    }
    QSet<QString> listed;
    for (const auto& [full, e] : children)
        listed.insert(e.name);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (listed.contains(it.key()))
            continue;
        if (it->kind == KIND_FOLDER)
            result.gone_dirs += delete_subtree(conn, root_id, policy.join_dir_name(path, it.key()));
        conn.execute(QStringLiteral("DELETE FROM files WHERE root_id=? AND dir=? AND name=?"),
                     {root_id, did, it.key()});
        ++result.removed;
    }
    for (const auto& [full, e] : children) {
        const int kind = _classify_kind(e.name, e.is_dir);
        const qint64 ms = _ms(e.mtime);
        auto it = stored.constFind(e.name);
        if (it == stored.cend()) {
            conn.execute(QStringLiteral("INSERT OR REPLACE INTO files(dir, name, root_id, size, mtime, kind) "
                                        "VALUES(?,?,?,?,?,?)"),
                         {did, e.name, root_id, e.size, ms, kind});
            ++result.added;
            if (e.is_dir && !e.other_fs) {
                _dir_id(conn, root_id, full);
                result.new_dirs.append(full);
            }
        } else if (it->size.isNull() || it->mtime.isNull() || it->size.toLongLong() != e.size
                   || it->mtime.toLongLong() != ms || it->kind != kind) {
            conn.execute(
                QStringLiteral("UPDATE files SET size=?, mtime=?, kind=? WHERE root_id=? AND dir=? AND name=?"),
                {e.size, ms, kind, root_id, did, e.name});
            ++result.changed;
        }
    }
    if (sig)
        conn.execute(QStringLiteral("UPDATE dirs SET sig=? WHERE id=?"), {*sig, did});
    if (commit)
        conn.commit();
    return result;
}

QStringList FileIndexStore::delete_subtree(SqliteConnection& conn, qint64 root_id, const QString& dirpath)
{
    const PathPolicy& policy = PathPolicy::current();
    const QString dir = _stored_path(conn, root_id, dirpath).value_or(dirpath);
    const QStringList paths = delete_below(conn, root_id, dir);
    const QString parent = policy.parent_of(dir);
    const QString name = parent.isEmpty() ? QString() : dir.mid(policy.join_dir_name(parent, QString()).size());
    if (!name.isEmpty()) {
        if (const auto stored_parent = _stored_path(conn, root_id, parent)) {
            if (auto pid = conn.scalar(QStringLiteral("SELECT id FROM dirs WHERE root_id=? AND path=?"),
                                       {root_id, *stored_parent}))
                conn.execute(QStringLiteral("DELETE FROM files WHERE root_id=? AND dir=? AND name=?"),
                             {root_id, *pid, name});
        }
    }
    return paths;
}

QStringList FileIndexStore::delete_below(SqliteConnection& conn, qint64 root_id, const QString& dirpath)
{
    using namespace file_index_store_sync_detail;
    const PathPolicy& policy = PathPolicy::current();
    const QString dir = _stored_path(conn, root_id, dirpath).value_or(dirpath);
    const QChar sep = policy.separator();
    const QString lo = (dir.endsWith(sep) || dir.endsWith(QLatin1Char('/'))) ? dir : dir + sep;
    QString hi = lo;
    hi[hi.size() - 1] = QChar(char16_t(hi[hi.size() - 1].unicode() + 1));
    std::vector<qint64> ids;
    QStringList paths;
    {
        // Two lookups of ux_dirs: with an OR between them SQLite reads every
        // folder row of the root, for each folder removed.
        SqliteQuery q = conn.query(QStringLiteral("SELECT id, path FROM dirs WHERE root_id=?1 AND path=?2 "
                                                  "UNION ALL SELECT id, path FROM dirs WHERE root_id=?1 "
                                                  "AND path>?3 AND path<?4"),
                                   {root_id, dir, lo, hi});
        while (q.next()) {
            ids.push_back(q.integer(0));
            paths.append(q.text(1));
        }
    }
    for (std::size_t at = 0; at < ids.size(); at += kDeleteChunk) {
        const std::size_t n = std::min<std::size_t>(kDeleteChunk, ids.size() - at);
        QStringList marks;
        SqlParams with_root{root_id};
        SqlParams only_ids;
        for (std::size_t i = 0; i < n; ++i) {
            marks.append(QStringLiteral("?"));
            with_root.push_back(ids[at + i]);
            only_ids.push_back(ids[at + i]);
        }
        const QString in = marks.join(QLatin1Char(','));
        conn.execute(QStringLiteral("DELETE FROM files WHERE root_id=? AND dir IN (%1)").arg(in), with_root);
        conn.execute(QStringLiteral("DELETE FROM dirs WHERE id IN (%1)").arg(in), only_ids);
    }
    return paths;
}

bool FileIndexStore::holds_below(SqliteConnection& conn, qint64 root_id, const QString& dirpath)
{
    return _stored_path(conn, root_id, dirpath).has_value();
}

} // namespace brindle
