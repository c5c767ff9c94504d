#include "support/own_disk.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace brindle::test {
namespace {

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

OwnDisk::OwnDisk(const QString& folder, const QString& size)
    : folder_(folder), mounted_(run(QStringLiteral("mount"),
                                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                     QStringLiteral("size=") + size, QStringLiteral("tmpfs"), folder}))
{
}

OwnDisk::~OwnDisk()
{
    if (mounted_)
        run(QStringLiteral("umount"), {QStringLiteral("-l"), folder_});
}

bool OwnDisk::remount(const QString& how) const
{
    return run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,") + how, folder_});
}

void OwnDisk::fill() const
{
    QFile filler(folder_ + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) { }
}

} // namespace brindle::test
