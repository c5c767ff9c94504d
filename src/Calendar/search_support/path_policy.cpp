#include "Calendar/search_support/path_policy.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <cstring>
#include <mutex>

namespace brindle {

namespace path_policy_detail {

std::mutex& current_mutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<const PathPolicy>& current_slot()
{
    static std::shared_ptr<const PathPolicy> slot;
    return slot;
}

bool is_drive_letter_prefix(const QString& p)
{
    return p.size() >= 2 && p[1] == QLatin1Char(':') && p[0].isLetter() && p[0].unicode() < 128;
}

// No piece of `rest` is empty, "." or "..": normalising changes nothing.
bool pieces_are_plain(QStringView rest, QChar sep)
{
    if (rest.isEmpty())
        return true;
    for (qsizetype begin = 0;;) {
        qsizetype end = rest.indexOf(sep, begin);
        if (end < 0)
            end = rest.size();
        const QStringView piece = rest.sliced(begin, end - begin);
        if (piece.isEmpty() || piece == u"." || piece == u"..")
            return false;
        if (end == rest.size())
            return true;
        begin = end + 1;
    }
}

} // namespace path_policy_detail

PathPolicy::PathPolicy(PathForm form, DirExists dir_exists, MountTable mounts)
    : form_(form), dir_exists_(std::move(dir_exists)), mounts_(std::move(mounts))
{
    if (!dir_exists_)
        dir_exists_ = [](const QString& p) { return QFileInfo(p).isDir(); };
    if (!mounts_)
        mounts_ = &host_mount_table;
}

QChar PathPolicy::separator() const
{
    return is_windows() ? QLatin1Char('\\') : QLatin1Char('/');
}

bool PathPolicy::is_absolute(const QString& path) const
{
    if (!is_windows())
        return path.startsWith(QLatin1Char('/'));
    if (path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//")))
        return true;
    return path_policy_detail::is_drive_letter_prefix(path) && path.size() >= 3
        && (path[2] == QLatin1Char('\\') || path[2] == QLatin1Char('/'));
}

QString PathPolicy::normalise(const QString& path) const
{
    if (!is_absolute(path))
        return {};
    const QChar sep = separator();
    // Most paths come normalised already (the change monitor asks for each
    // change it reads): those are given back without being taken apart.
    if (!is_windows() && path_policy_detail::pieces_are_plain(QStringView(path).sliced(1), sep))
        return path;
    if (is_windows() && !path.contains(QLatin1Char('/'))) {
        const qsizetype head = path.startsWith(QLatin1String("\\\\")) ? 2 : 3;
        if (path_policy_detail::pieces_are_plain(QStringView(path).sliced(head), sep))
            return path;
    }
    QString head;
    QString rest;
    if (is_windows()) {
        QString p = path;
        p.replace(QLatin1Char('/'), QLatin1Char('\\'));
        if (p.startsWith(QLatin1String("\\\\"))) {
            head = QStringLiteral("\\\\");
            rest = p.mid(2);
        } else {
            head = p.left(2) + QLatin1Char('\\');
            rest = p.mid(3);
        }
    } else {
        head = QStringLiteral("/");
        rest = path.mid(1);
    }
    QStringList parts;
    const QStringList pieces = rest.split(sep, Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        if (piece == QLatin1String("."))
            continue;
        if (piece == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(piece);
    }
    return head + parts.join(sep);
}

QString PathPolicy::case_fold(const QString& path) const
{
    if (!is_windows())
        return path;
    QString p = path.toLower();
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return p;
}

bool PathPolicy::dir_exists(const QString& path) const
{
    return dir_exists_(path);
}

QString PathPolicy::join_dir_name(const QString& dirpath, const QString& name) const
{
    const qsizetype dir_len = dirpath.size();
    const QChar sep = separator();
    const bool has_sep =
        dir_len > 0 && (dirpath.back() == QLatin1Char('/') || (is_windows() && dirpath.back() == QLatin1Char('\\')));
    // One allocation filled by copies: this runs for every file of an index build.
    QString out(dir_len + (has_sep ? 0 : 1) + name.size(), Qt::Uninitialized);
    QChar* at = out.data();
    std::memcpy(static_cast<void*>(at), dirpath.constData(), sizeof(QChar) * std::size_t(dir_len));
    at += dir_len;
    if (!has_sep)
        *at++ = sep;
    std::memcpy(static_cast<void*>(at), name.constData(), sizeof(QChar) * std::size_t(name.size()));
    return out;
}

bool PathPolicy::path_under_nc(const QString& fn, const QString& rk) const
{
    if (fn.isEmpty() || rk.isEmpty())
        return false;
    if (fn == rk)
        return true;
    const QChar sep = separator();
    if (rk.endsWith(sep))
        return fn.startsWith(rk);
    return fn.size() > rk.size() && fn.startsWith(rk) && fn[rk.size()] == sep;
}

QString PathPolicy::parent_of(const QString& path) const
{
    int cut = path.lastIndexOf(separator());
    if (is_windows())
        cut = std::max(cut, int(path.lastIndexOf(QLatin1Char('/'))));
    if (cut < 0)
        return {};
    if (cut == 0)
        return path.left(1);
    if (is_windows() && cut == 2 && path_policy_detail::is_drive_letter_prefix(path))
        return path.left(3);
    return path.left(cut);
}

int PathPolicy::depth_of(const QString& path) const
{
    return int(path.count(separator()));
}

bool PathPolicy::is_pseudo_fs(const QString& fs_type)
{
    // clang-format off
    static const QSet<QString> pseudo = {
        QStringLiteral("proc"), QStringLiteral("sysfs"), QStringLiteral("tmpfs"),
        QStringLiteral("devtmpfs"), QStringLiteral("cgroup"), QStringLiteral("cgroup2"),
        QStringLiteral("devpts"), QStringLiteral("mqueue"), QStringLiteral("securityfs"),
        QStringLiteral("debugfs"), QStringLiteral("tracefs"), QStringLiteral("pstore"),
        QStringLiteral("bpf"), QStringLiteral("configfs"), QStringLiteral("fusectl"),
        QStringLiteral("hugetlbfs"), QStringLiteral("autofs"), QStringLiteral("binfmt_misc"),
        QStringLiteral("nsfs"), QStringLiteral("rpc_pipefs"), QStringLiteral("efivarfs"),
        QStringLiteral("ramfs"), QStringLiteral("selinuxfs"), QStringLiteral("overlay"),
        QStringLiteral("squashfs"), QStringLiteral("nfsd"), QStringLiteral("fuse.portal"),
        QStringLiteral("fuse.gvfsd-fuse"),
    };
    // clang-format on
    return pseudo.contains(fs_type);
}

std::vector<MountEntry> PathPolicy::real_mounts() const
{
    std::lock_guard lock(mounts_mutex_);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (mounts_read_ms_ >= 0 && now - mounts_read_ms_ < 5000)
        return mounts_cache_;
    std::vector<MountEntry> out;
    QSet<QString> seen;
    MountEntry root{QStringLiteral("/"), {}, {}};
    const std::vector<MountEntry> table = mounts_();
    // A later mount over the same point hides the earlier one.
    for (auto it = table.rbegin(); it != table.rend(); ++it) {
        if (it->mount_point == QLatin1String("/")) {
            if (root.fs_type.isEmpty())
                root = *it;
            continue;
        }
        if (seen.contains(it->mount_point) || is_pseudo_fs(it->fs_type))
            continue;
        seen.insert(it->mount_point);
        out.push_back(*it);
    }
    // Mounts below a pseudo file system (say /proc/sys/fs/binfmt_misc) are not drives either.
    std::vector<MountEntry> kept{root};
    for (const MountEntry& e : out) {
        bool under_pseudo = false;
        for (const MountEntry& t : table)
            if (is_pseudo_fs(t.fs_type) && t.mount_point != QLatin1String("/")
                && path_under_nc(e.mount_point, t.mount_point) && e.mount_point != t.mount_point)
                under_pseudo = true;
        if (!under_pseudo)
            kept.push_back(e);
    }
    std::sort(kept.begin() + 1, kept.end(),
              [](const MountEntry& a, const MountEntry& b) { return a.mount_point < b.mount_point; });
    mounts_cache_ = kept;
    mounts_read_ms_ = now;
    return kept;
}

QStringList PathPolicy::drive_roots(const DirExists& is_folder) const
{
    const auto there = [&](const QString& p) { return is_folder ? is_folder(p) : dir_exists(p); };
    QStringList out;
    if (is_windows()) {
        for (char c = 'A'; c <= 'Z'; ++c) {
            const QString root = QStringLiteral("%1:\\").arg(QLatin1Char(c));
            if (there(root))
                out.append(root);
        }
        return out;
    }
    const std::vector<MountEntry> mounts = real_mounts();
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const MountEntry& e = mounts[i];
        if (e.mount_point == QLatin1String("/") || (there(e.mount_point) && !bind_of_covered(mounts, i)))
            out.append(e.mount_point);
    }
    return out;
}

bool PathPolicy::bind_of_covered(const std::vector<MountEntry>& mounts, std::size_t at)
{
    // As updatedb's PRUNE_BIND_MOUNTS: a folder of a file system that another
    // drive already holds whole (or holds above it) is no drive of its own.
    const MountEntry& e = mounts[at];
    if (e.fs_id.isEmpty() || e.fs_root.isEmpty())
        return false;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const MountEntry& other = mounts[i];
        if (i == at || other.fs_id != e.fs_id)
            continue;
        const bool above =
            other.fs_root == QLatin1String("/") || e.fs_root.startsWith(other.fs_root + QLatin1Char('/'));
        if ((above && other.fs_root != e.fs_root) || (other.fs_root == e.fs_root && i < at))
            return true;
    }
    return false;
}

QString PathPolicy::drive_of(const QString& path) const
{
    if (is_windows()) {
        if (!path_policy_detail::is_drive_letter_prefix(path))
            return {};
        return path.left(1).toUpper() + QLatin1Char(':');
    }
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    QString best = QStringLiteral("/");
    for (const MountEntry& e : real_mounts())
        if (e.mount_point.size() > best.size() && path_under_nc(path, e.mount_point))
            best = e.mount_point;
    return best;
}

QString PathPolicy::drive_root(const QString& drive) const
{
    if (is_windows())
        return drive.left(1).toUpper() + QStringLiteral(":\\");
    return drive;
}

MountEntry PathPolicy::mount_of(const QString& drive) const
{
    for (const MountEntry& e : real_mounts())
        if (e.mount_point == drive)
            return e;
    return {};
}

const PathPolicy& PathPolicy::current()
{
    std::lock_guard lock(path_policy_detail::current_mutex());
    auto& slot = path_policy_detail::current_slot();
    if (!slot)
        slot = std::make_shared<const PathPolicy>(PathForm::Posix);
    return *slot;
}

void PathPolicy::set_current(std::shared_ptr<const PathPolicy> policy)
{
    std::lock_guard lock(path_policy_detail::current_mutex());
    // Callers may still hold a reference to the policy being replaced.
    static std::vector<std::shared_ptr<const PathPolicy>> retired;
    if (path_policy_detail::current_slot())
        retired.push_back(path_policy_detail::current_slot());
    path_policy_detail::current_slot() = std::move(policy);
}

} // namespace brindle
