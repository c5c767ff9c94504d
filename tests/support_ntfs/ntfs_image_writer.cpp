#include "support_ntfs/ntfs_image_writer.h"

#include <QFile>
#include <QProcess>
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

bool NtfsImageWriter::create(const QString& rel, bool dir, const QByteArray* data, qint64 size)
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
