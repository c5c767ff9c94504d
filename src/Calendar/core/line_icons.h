#pragma once
// Seven line-art icons painted at run time in one pen of the caller's colour:
// close, search, refresh, pin, delete, add and settings.
#include <QColor>
#include <QIcon>
#include <functional>

class QPainter;

namespace brindle {

using IconStrokes = std::function<void(QPainter& p, int s)>;

// A transparent size x size pixmap (device ratio 1), antialiased round pen of
// width max(1.4, size / 10), no brush; `draw_fn` adds the strokes.
QIcon _market_draw_icon(const IconStrokes& draw_fn, const QColor& color = QColor(0x33, 0x33, 0x33), int size = 16);

QIcon _icon_close(const QColor& color = QColor(0x33, 0x33, 0x33), int size = 16);
QIcon _icon_search(const QColor& color = QColor(0x33, 0x33, 0x33), int size = 16);
QIcon _icon_refresh(const QColor& color = QColor(0x33, 0x33, 0x33), int size = 16);
QIcon _icon_pin(const QColor& color = QColor(0x33, 0x33, 0x33), int size = 16);
QIcon _icon_delete(const QColor& color = QColor(0x33, 0x33, 0x33), int size = 16);
QIcon _icon_add(const QColor& color = QColor(0x33, 0x33, 0x33), int size = 16);
QIcon _icon_settings(const QColor& color = QColor(0x33, 0x33, 0x33), int size = 24);

} // namespace brindle
