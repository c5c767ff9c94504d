#pragma once
// What the preview pane shows of one path, as read from the disk: a folder's
// summary, the head of a text file, a picture decoded, or the facts of the
// icon and the info text that stand in for them. A read can wait long on a
// slow disk or a large picture, so the pane runs it off the GUI thread;
// nothing here touches a widget.
#include "Calendar/winshell/shell_thumbnails.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace brindle {

// The kind of preview a path gets by its extension (lower-cased, from the
// last dot of the name, dots at its start not counting).
enum class PreviewKind { Image, Video, Other, Text };
PreviewKind _preview_kind_of(const QString& path);
QString _preview_extension(const QString& path);

struct PreviewRead {
    enum class Show {
        Text,       // `text` as it stands
        Picture,    // `picture`, fitted to the room; `text` where it cannot be shown
        Video,      // a frame worker's; `icon`, else `text`, where it fails
        IconOrInfo, // `icon`, else `text`
    };
    Show show = Show::Text;
    QString text;
    QImage picture;
    std::optional<ShellIconFacts> icon;
};

// Reads what the preview of `path` shows, a picture fitted inside `room`
// (as show_picture fits it, so that the GUI thread has no large picture to
// scale); any thread.
PreviewRead read_preview(const QString& path, const QSize& room);

} // namespace brindle
