#pragma once
// Reads an .ico whose entries are all PNG (the form the icon build step
// writes and current systems use) with libpng. Qt's image readers, even when
// told the format, first load every image-format plugin (SVG, GIF, JPEG and
// their libraries) to ask whether one of them claims it.
#include <QByteArray>
#include <QIcon>

#include <optional>

namespace brindle {

// One pixmap per entry, in file order; none when the bytes are not an .ico,
// are cut short, or hold an entry whose header is not a PNG one of at most
// 256 pixels a side (classic bitmap entries are left to Qt's reader). The
// sizes come from the entries' headers; the pictures are decoded when one is
// first asked for (a window system that shows no window icon never asks). An
// entry whose picture then proves unreadable is left out.
std::optional<QIcon> icon_from_png_ico(const QByteArray& bytes);

} // namespace brindle
