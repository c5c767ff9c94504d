#include "Calendar/winshell/app_icon.h"

#include "Calendar/core/data_paths.h"
#include "Calendar/core/json_io.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>

namespace brindle {

namespace {

IconSources& sources_store()
{
    static IconSources sources;
    return sources;
}

QString program_dir()
{
    const QString dir = sources_store().program_dir;
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

} // namespace

void set_icon_sources(const IconSources& sources) { sources_store() = sources; }
IconSources icon_sources() { return sources_store(); }

std::optional<QString>& _CUSTOM_ICON_PATH()
{
    static std::optional<QString> value;
    return value;
}

bool _icon_usable(const QIcon& icon)
{
    if (icon.isNull())
        return false;
    if (!icon.availableSizes().isEmpty())
        return true;
    const QPixmap pixmap = icon.pixmap(32, 32);
    return !pixmap.isNull() && pixmap.width() > 0;
}

QIcon _icon_from_path(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QIcon();
    const QIcon direct(path);
    if (_icon_usable(direct))
        return direct;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QIcon();
    QPixmap pixmap;
    if (pixmap.loadFromData(file.readAll())) {
        const QIcon from_bytes(pixmap);
        if (_icon_usable(from_bytes))
            return from_bytes;
    }
    return QIcon();
}

std::optional<QIcon> _extract_exe_icon()
{
    const QIcon icon = _icon_from_path(QStringLiteral(":/brindle/app_icon.ico"));
    if (!_icon_usable(icon))
        return std::nullopt;
    return icon;
}

QString custom_icon_path(bool refresh)
{
    std::optional<QString>& cache = _CUSTOM_ICON_PATH();
    if (cache && !refresh)
        return *cache;
    QString result;
    try {
        const Json config = load_json(CONFIG_FILE(), Json::object());
        if (config.is_object()) {
            const auto it = config.find("app_icon_file");
            if (it != config.end() && it->is_string()) {
                const QString raw = QString::fromStdString(it->get<std::string>()).trimmed();
                if (!raw.isEmpty()) {
                    const QString candidate = QDir::isAbsolutePath(raw) ? raw : QDir(DATA_DIR()).filePath(raw);
                    const QFileInfo info(candidate);
                    if (info.isFile())
                        result = QDir::cleanPath(info.absoluteFilePath());
                }
            }
        }
    } catch (...) {
        result.clear();
    }
    cache = result;
    return result;
}

QIcon _load_app_icon()
{
    const QString custom = custom_icon_path();
    if (!custom.isEmpty()) {
        const QIcon icon = _icon_from_path(custom);
        if (_icon_usable(icon))
            return icon;
        // Later calls skip it without reading the configuration again.
        _CUSTOM_ICON_PATH() = QString();
    }
    const IconSources& sources = sources_store();
    if (sources.packaged) {
        if (auto icon = _extract_exe_icon())
            return *icon;
    }
    QStringList candidates;
    if (sources.packaged) {
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/图标.ico");
        if (!sources.resource_dir.isEmpty())
            candidates << sources.resource_dir + QStringLiteral("/图标.ico");
    }
    candidates << program_dir() + QStringLiteral("/图标.ico") << program_dir() + QStringLiteral("/icon.ico");
    for (const QString& candidate : candidates) {
        const QIcon icon = _icon_from_path(candidate);
        if (_icon_usable(icon))
            return icon;
    }
    return QIcon();
}

} // namespace brindle
