#include "Calendar/winshell/app_icon.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/json_io.h"
#include "Calendar/winshell/png_ico.h"
#include "Calendar/core/settings_file_read.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>

#include <mutex>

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

void set_icon_sources(const IconSources& sources)
{
    sources_store() = sources;
}

std::optional<QString>& _custom_icon_path()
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

namespace {

// The last icon decoded from a file, with the bytes it was decoded from. The
// start-up and the main window load the same icon one after the other, and
// decoding every size an .ico holds costs far more than reading the file
// again to compare.
struct DecodedIconFile {
    QString path;
    QByteArray bytes;
    QIcon icon;
};

std::mutex g_decoded_icon_mutex;

DecodedIconFile& decoded_icon_file()
{
    static DecodedIconFile decoded;
    return decoded;
}

QIcon decode_icon_file(const QString& path, const QByteArray& bytes)
{
    if (std::optional<QIcon> png_entries = icon_from_png_ico(bytes); png_entries && _icon_usable(*png_entries))
        return *png_entries;
    const QIcon direct(path);
    if (_icon_usable(direct))
        return direct;
    QPixmap pixmap;
    if (pixmap.loadFromData(bytes)) {
        const QIcon from_bytes(pixmap);
        if (_icon_usable(from_bytes))
            return from_bytes;
    }
    return QIcon();
}

} // namespace

QIcon _icon_from_path(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QIcon();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QIcon();
    const QByteArray bytes = file.readAll();
    file.close();
    const std::lock_guard lock(g_decoded_icon_mutex);
    DecodedIconFile& last = decoded_icon_file();
    if (last.path == path && last.bytes == bytes && !last.icon.isNull())
        return last.icon;
    const QIcon icon = decode_icon_file(path, bytes);
    last = DecodedIconFile{path, bytes, icon};
    return icon;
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
    std::optional<QString>& cache = _custom_icon_path();
    if (cache && !refresh)
        return *cache;
    QString result;
    try {
        const Json config = load_settings_json(config_file()).value;
        if (config.is_object()) {
            const auto it = config.find("app_icon_file");
            if (it != config.end() && it->is_string()) {
                const QString raw = QString::fromStdString(it->get<std::string>()).trimmed();
                if (!raw.isEmpty()) {
                    const QString candidate = QDir::isAbsolutePath(raw) ? raw : QDir(data_dir()).filePath(raw);
                    const QFileInfo info(candidate);
                    if (info.isFile())
                        result = QDir::cleanPath(info.absoluteFilePath());
                }
            }
        }
    } catch (...) {
        _log_exc(QStringLiteral("custom_icon_path"));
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
        _custom_icon_path() = QString();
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
