#pragma once
// The application's one tooltip window: frameless, above every window, no
// shadow or taskbar entry, white with a grey border like the native
// tooltips. It shows its text as plain text, wrapped at path separators,
// next to the pointer and kept on the screen the pointer is on. It has no
// timer: the application event filter hides it.
#include <QLabel>

namespace brindle {

class TipWindow : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TipWindow)
public:
    static constexpr int kMaxWidth = 460;
    static constexpr int kPointerGap = 12;

    TipWindow();

    // Wraps and shows `text` at `pointer` (global coordinates).
    void show_at(const QString& text, const QPoint& pointer);

    // Where a tip of `size` goes for `pointer` on a screen of `screen`
    // geometry: 12 px right of and below the pointer, moved left at the
    // right edge, flipped above the pointer at the bottom edge, never left
    // of or above the screen's corner.
    static QPoint _tip_position(const QPoint& pointer, const QSize& size, const QRect& screen);
};

} // namespace brindle
