#include "support_ntfs/ntfs_image_writer.h"

#include <QFile>
#include <QProcess>
#include <vector>
#include <sys/stat.h>

extern "C" {
#include <ntfs-3g/types.h>
#include <ntfs-3g/attrib.h>
#include <ntfs-3g/dir.h>
#include <ntfs-3g/inode.h>
#include <ntfs-3g/unistr.h>
#include <ntfs-3g/volume.h>
}

namespace brindle::test {

NtfsImageWriter::NtfsImageWriter(const QString& image, int size_mb)
{
    QFile::remove(image);
    QFile f(image);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(size_mb) << 20)) {
        error_ = QStringLiteral("cannot create %1").arg(image);
        return;
    }
    f.close();
    QProcess mk;
    mk.start(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), image});
    if (!mk.waitForFinished(60000) || mk.exitCode() != 0) {
        error_ = QStringLiteral("mkntfs failed: %1").arg(QString::fromLocal8Bit(mk.readAllStandardError()));
        return;
    }
    volume_ = ntfs_mount(image.toLocal8Bit().constData(), 0);
    if (!volume_) {
        error_ = QStringLiteral("ntfs_mount failed");
        return;
    }
    dirs_.insert(QString(), ntfs_pathname_to_inode(static_cast<ntfs_volume*>(volume_), nullptr, "/"));
}

NtfsImageWriter::~NtfsImageWriter()
{
    close();
}

void* NtfsImageWriter::parent_of(const QString& rel, QString* leaf)
{
    const qsizetype cut = rel.lastIndexOf(QLatin1Char('/'));
    *leaf = rel.mid(cut + 1);
    return dirs_.value(cut < 0 ? QString() : rel.left(cut), nullptr);
}

bool NtfsImageWriter::create(const QString& rel, bool dir, const QByteArray* data, qint64 size, void** keep_open)
{
    if (!volume_)
        return false;
    QString leaf;
    auto* parent = static_cast<ntfs_inode*>(parent_of(rel, &leaf));
    if (!parent) {
        error_ = QStringLiteral("no parent folder for %1").arg(rel);
        return false;
    }
    ntfschar* uname = nullptr;
    const int len = ntfs_mbstoucs(leaf.toUtf8().constData(), &uname);
    if (len <= 0)
        return false;
    ntfs_inode* ni = ntfs_create(parent, le32(0), uname, u8(len), dir ? S_IFDIR : S_IFREG);
    free(uname);
    if (!ni) {
        error_ = QStringLiteral("ntfs_create failed for %1").arg(rel);
        return false;
    }
    if (dir) {
        dirs_.insert(rel, ni);
        return true;
    }
    bool ok = true;
    if ((data && !data->isEmpty()) || size > 0) {
        ntfs_attr* na = ntfs_attr_open(ni, AT_DATA, AT_UNNAMED, 0);
        if (!na) {
            ok = false;
        } else if (data) {
            ok = ntfs_attr_pwrite(na, 0, data->size(), data->constData()) == data->size();
        } else {
            const QByteArray block(int(std::min<qint64>(size, 1 << 20)), 'x');
            for (qint64 at = 0; ok && at < size; at += block.size()) {
                const qint64 n = std::min<qint64>(block.size(), size - at);
                ok = ntfs_attr_pwrite(na, at, n, block.constData()) == n;
            }
        }
        if (na)
            ntfs_attr_close(na);
    }
    if (keep_open && ok)
        *keep_open = ni;
    else
        ntfs_inode_close(ni);
    return ok;
}

bool NtfsImageWriter::add_dir(const QString& rel)
{
    return create(rel, true, nullptr, 0);
}

bool NtfsImageWriter::add_file(const QString& rel, const QByteArray& data)
{
    return create(rel, false, &data, 0);
}

bool NtfsImageWriter::add_file_of_size(const QString& rel, qint64 size)
{
    return create(rel, false, nullptr, size);
}

bool NtfsImageWriter::add_fragmented_file(const QString& rel, int pieces)
{
    // Two one-cluster files per piece, then a ballast over all the space
    // left, then every other small file deleted: the only free clusters are
    // the holes between the small ones, and the file fills them one by one.
    auto* vol = static_cast<ntfs_volume*>(volume_);
    if (!vol)
        return false;
    const qint64 cluster = vol->cluster_size;
    const QByteArray one(int(cluster), 'h');
    QString leaf;
    auto* parent = static_cast<ntfs_inode*>(parent_of(rel, &leaf));
    if (!parent)
        return false;
    std::vector<ntfs_inode*> odd; // kept open to be deleted
    auto close_odd = [&odd] {
        for (ntfs_inode* ni : odd)
            ntfs_inode_close(ni);
    };
    for (int i = 0; i < 2 * pieces; ++i) {
        void* node = nullptr;
        if (!create(rel + QStringLiteral(".piece%1").arg(i), false, &one, 0, i % 2 ? &node : nullptr)) {
            error_ = QStringLiteral("writing piece %1 of %2 failed").arg(i).arg(rel);
            close_odd();
            return false;
        }
        if (node)
            odd.push_back(static_cast<ntfs_inode*>(node));
    }
    void* ballast_node = nullptr;
    if (!create(rel + QStringLiteral(".ballast"), false, nullptr, 0, &ballast_node)) {
        error_ = QStringLiteral("no ballast for %1").arg(rel);
        close_odd();
        return false;
    }
    auto* ballast = static_cast<ntfs_inode*>(ballast_node);
    if (ntfs_attr* na = ntfs_attr_open(ballast, AT_DATA, AT_UNNAMED, 0)) {
        const QByteArray block(int(cluster) * 64, 'b');
        qint64 at = 0;
        while (ntfs_attr_pwrite(na, at, block.size(), block.constData()) == block.size())
            at += block.size();
        // A little room back for the deletions' own bookkeeping.
        ntfs_attr_truncate(na, std::max<qint64>(0, at - 64 * cluster));
        ntfs_attr_close(na);
    }
    ntfs_inode_close(ballast);
    // ntfs_delete closes the inode it is given, failing or not.
    bool gone = true;
    for (std::size_t k = 0; k < odd.size(); ++k) {
        const QString name = leaf + QStringLiteral(".piece%1").arg(2 * k + 1);
        const QByteArray path = ('/' + rel + QStringLiteral(".piece%1").arg(2 * k + 1)).toUtf8();
        ntfschar* uname = nullptr;
        const int len = ntfs_mbstoucs(name.toUtf8().constData(), &uname);
        if (!gone) {
            ntfs_inode_close(odd[k]);
        } else if (len <= 0 || ntfs_delete(vol, path.constData(), odd[k], parent, uname, u8(len)) != 0) {
            error_ = QStringLiteral("deleting %1 failed").arg(name);
            gone = false;
        }
        free(uname);
    }
    if (!gone)
        return false;
    void* node = nullptr;
    if (!create(rel, false, nullptr, 0, &node)) {
        error_ = QStringLiteral("creating %1 failed").arg(rel);
        return false;
    }
    auto* file = static_cast<ntfs_inode*>(node);
    ntfs_attr* na = ntfs_attr_open(file, AT_DATA, AT_UNNAMED, 0);
    bool ok = na != nullptr;
    for (int i = 0; ok && i < pieces; ++i)
        ok = ntfs_attr_pwrite(na, i * cluster, cluster, one.constData()) == cluster;
    if (na)
        ntfs_attr_close(na);
    ntfs_inode_close(file);
    if (!ok)
        error_ = QStringLiteral("writing %1 failed").arg(rel);
    return ok;
}

bool NtfsImageWriter::add_file_with_streams(const QString& rel, const QByteArray& data, int streams, int stream_bytes)
{
    void* node = nullptr;
    if (!create(rel, false, &data, 0, &node))
        return false;
    const bool ok = add_streams_to(node, rel, streams, stream_bytes);
    ntfs_inode_close(static_cast<ntfs_inode*>(node));
    return ok;
}

bool NtfsImageWriter::add_streams(const QString& rel, int streams, int stream_bytes)
{
    if (void* dir = dirs_.value(rel, nullptr))
        return add_streams_to(dir, rel, streams, stream_bytes);
    const QByteArray path = ('/' + rel).toUtf8();
    ntfs_inode* ni =
        volume_ ? ntfs_pathname_to_inode(static_cast<ntfs_volume*>(volume_), nullptr, path.constData()) : nullptr;
    if (!ni) {
        error_ = QStringLiteral("no %1 to add streams to").arg(rel);
        return false;
    }
    const bool ok = add_streams_to(ni, rel, streams, stream_bytes);
    ntfs_inode_close(ni);
    return ok;
}

bool NtfsImageWriter::add_streams_to(void* node, const QString& rel, int streams, int stream_bytes)
{
    auto* ni = static_cast<ntfs_inode*>(node);
    bool ok = true;
    const QByteArray value(stream_bytes, 's');
    for (int i = 0; ok && i < streams; ++i) {
        ntfschar* uname = nullptr;
        const int len = ntfs_mbstoucs(QStringLiteral("stream%1").arg(i).toUtf8().constData(), &uname);
        ok = len > 0
            && ntfs_attr_add(ni, AT_DATA, uname, u8(len), reinterpret_cast<const u8*>(value.constData()),
                             s64(value.size()))
                == 0;
        free(uname);
    }
    if (!ok)
        error_ = QStringLiteral("adding streams to %1 failed").arg(rel);
    return ok;
}

bool NtfsImageWriter::close()
{
    if (!volume_)
        return false;
    // Children close before their parents: longest paths first.
    QStringList keys = dirs_.keys();
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& k : keys)
        if (auto* ni = static_cast<ntfs_inode*>(dirs_.value(k)))
            ntfs_inode_close(ni);
    dirs_.clear();
    const bool ok = ntfs_umount(static_cast<ntfs_volume*>(volume_), FALSE) == 0;
    volume_ = nullptr;
    return ok;
}

} // namespace brindle::test
