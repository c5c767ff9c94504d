#include "brindle_cloud/installer_store.h"

#include "Calendar/core/crash_log.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/version_text.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace brindle::cloud {
namespace {

const QRegularExpression& installer_name_pattern()
{
    // \d as any decimal digit, as the names were always matched.
    static const QRegularExpression pattern(QStringLiteral("installer-v([\\d.]+)\\.exe$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

} // namespace

QString installer_file_name(const QString& ver)
{
    return QStringLiteral("installer-v%1.exe").arg(ver);
}

QString installer_version_of(const QString& file_name)
{
    const QRegularExpressionMatch match = installer_name_pattern().match(file_name);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString downloaded_update(const QString& ver)
{
    try {
        const QDir folder(auto_update_dir());
        if (!QFileInfo(folder.path()).isDir())
            return {};
        if (!ver.isEmpty()) {
            if (!is_plain_version_text(ver))
                return {};
            const QString path = folder.filePath(installer_file_name(ver));
            return QFileInfo(path).isFile() ? path : QString();
        }
        QString best;
        VersionTuple best_version;
        const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
        for (const QString& name : names) {
            if (!name.toLower().endsWith(QLatin1String(".exe")))
                continue;
            const QString version = installer_version_of(name);
            if (version.isEmpty() || !is_newer_version(version, QString::fromLatin1(APP_VERSION)))
                continue;
            const VersionTuple tuple = _ver_tuple(version);
            if (best.isEmpty() || compare_version_tuples(tuple, best_version) > 0) {
                best = folder.filePath(name);
                best_version = tuple;
            }
        }
        return best;
    } catch (...) {
        _log_exc(QStringLiteral("downloaded_update"));
        return {};
    }
}

bool install_downloaded_update(const QString& path)
{
    try {
        const QFileInfo file(path);
        if (path.isEmpty() || !file.isFile() || !path.toLower().endsWith(QLatin1String(".exe")))
            return false;
        return QProcess::startDetached(file.absoluteFilePath(), {});
    } catch (...) {
        _log_exc(QStringLiteral("install_downloaded_update"));
        return false;
    }
}

} // namespace brindle::cloud
