#pragma once
// The program's own icon, from the first source that really renders pixels:
// the user's custom icon file, the icon built into the program, then
// "图标.ico" and "icon.ico" beside the program. Nothing here raises or logs.
#include <QIcon>
#include <QString>

#include <optional>

namespace brindle {

// Where the built-in icons are looked for. The packaged build also tries the
// icon built into the executable and "图标.ico" in its resource folder.
struct IconSources {
    QString program_dir; // empty: the executable's folder
    bool packaged = false;
    QString resource_dir; // packaged build only; may be empty
};
void set_icon_sources(const IconSources& sources);

// The process-wide cache of the custom icon's absolute path: none = not
// looked up yet, empty = no usable custom icon.
std::optional<QString>& _custom_icon_path();

// True for an icon that reports a size or renders a non-null 32×32 pixmap.
bool _icon_usable(const QIcon& icon);

// The icon of an existing regular file; the file's bytes are tried as well,
// for names Qt's file route does not decode. An empty icon when unusable.
QIcon _icon_from_path(const QString& path);

// The icon built into the executable (resource ":/brindle/app_icon.ico");
// none when the build carries none.
std::optional<QIcon> _extract_exe_icon();

// The custom icon's absolute path from app_icon_file of config.json
// (relative to the data folder, or absolute); read once unless `refresh`.
QString custom_icon_path(bool refresh = false);

// The first usable icon of the source order, or an empty icon.
QIcon _load_app_icon();

} // namespace brindle
