#pragma once
// File systems mounted on folders of a test's tree and taken away at its
// end: a tmpfs (a second file system inside a root), a bind mount of a
// folder, a btrfs image. Mounting needs the right to (and the btrfs one
// mkfs.btrfs); a test skips, saying why, where it is refused.
#include "platform/fs_name_codec.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mount.h>

namespace brindle::test {

class ScratchMount {
public:
    explicit ScratchMount(const QString& at) : at_(fs_encode(at))
    {
        mounted_ = ::mount("brindle-test", at_.constData(), "tmpfs", 0, "size=16m") == 0;
        if (!mounted_)
            refusal_ = std::string("mounting a tmpfs was refused: ") + std::strerror(errno);
    }
    ~ScratchMount()
    {
        if (mounted_ && !unmount())
            ::umount2(at_.constData(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& refusal() const { return refusal_; }
    bool unmount()
    {
        if (mounted_ && ::umount2(at_.constData(), 0) == 0)
            mounted_ = false;
        return !mounted_;
    }

    // True when `program` ran and succeeded; what it says is not shown.
    static bool run_quietly(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // A bind mount of the folder `from` on the folder `at`.
    static std::unique_ptr<ScratchMount> bind(const QString& from, const QString& at)
    {
        std::unique_ptr<ScratchMount> m(new ScratchMount(fs_encode(at)));
        m->mounted_ = ::mount(fs_encode(from).constData(), m->at_.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (!m->mounted_)
            m->refusal_ = std::string("a bind mount was refused: ") + std::strerror(errno);
        return m;
    }
    // A fresh btrfs file system of an image file, mounted on `at`.
    static std::unique_ptr<ScratchMount> btrfs(const QString& at)
    {
        std::unique_ptr<ScratchMount> m(new ScratchMount(fs_encode(at)));
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.btrfs"), {"/usr/sbin", "/sbin"});
        if (mkfs.isEmpty() || !m->image_.isValid()) {
            m->refusal_ = "mkfs.btrfs (btrfs-progs) is not installed";
            return m;
        }
        const QString image = m->image_.filePath(QStringLiteral("btrfs.img"));
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(128LL << 20)) {
            m->refusal_ = "no room for a btrfs image";
            return m;
        }
        f.close();
        if (!run_quietly(mkfs, {QStringLiteral("-q"), image})) {
            m->refusal_ = "mkfs.btrfs failed";
            return m;
        }
        m->mounted_ = run_quietly(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, at});
        if (!m->mounted_)
            m->refusal_ = "mounting a btrfs image was refused";
        return m;
    }

private:
    explicit ScratchMount(QByteArray at) : at_(std::move(at)) { }

    QByteArray at_;
    bool mounted_ = false;
    std::string refusal_;
    QTemporaryDir image_;
};

// A btrfs subvolume made at `path` (inside a mounted btrfs): false when refused.
inline bool make_btrfs_subvolume(const QString& path)
{
    const QString btrfs =
        QStandardPaths::findExecutable(QStringLiteral("btrfs"), {"/usr/bin", "/bin", "/usr/sbin", "/sbin"});
    return !btrfs.isEmpty()
        && ScratchMount::run_quietly(
            btrfs, {QStringLiteral("-q"), QStringLiteral("subvolume"), QStringLiteral("create"), path});
}

} // namespace brindle::test
