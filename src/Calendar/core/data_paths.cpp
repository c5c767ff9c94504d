#include "Calendar/core/data_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <mutex>
#include <stdexcept>

namespace brindle {
namespace {

std::mutex g_lock;
QString g_override;
QString g_resolved;

QString executable_folder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

} // namespace

QString get_data_dir()
{
    const QString path = QDir(executable_folder()).absoluteFilePath(QStringLiteral("CData"));
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create data folder " + path.toStdString());
    return path;
}

QString data_dir()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_override.isEmpty())
        return g_override;
    if (g_resolved.isEmpty())
        g_resolved = get_data_dir();
    return g_resolved;
}

void set_data_dir_override(const QString& path)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_override = path;
}

QString data_file(const QString& name)
{
    return data_dir() + QLatin1Char('/') + name;
}

} // namespace brindle
