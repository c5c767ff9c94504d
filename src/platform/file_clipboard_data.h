#pragma once
// The clipboard form of a list of files that desktop file managers paste:
// text/uri-list, the paths as text (each followed by CR LF; the bytes the
// disk holds, so a name that is not UTF-8 stays that name), and the GNOME
// "copy"/"cut" word with the URIs; a cut also carries KDE's cut mark, so
// either family of file managers moves instead of copying.
#include <QStringList>

class QMimeData;

namespace brindle {

// A new QMimeData (the caller owns it) for `paths`, which must be absolute.
QMimeData* make_file_clipboard_data(const QStringList& paths, bool cut);

} // namespace brindle
