#pragma once
// A status bar that floats over the bottom edge of its window instead of
// taking a row of the window's layout: it shows only while it carries a
// message, so the window's content never moves up and back when a message
// comes and goes. It is as wide as its text, centred, follows the window's
// size, and lets the mouse through to what lies under it. While a line it
// must not hide shows, it floats just above that line instead.
#include <QPointer>
#include <QStatusBar>

namespace brindle {

class FloatingStatusBar : public QStatusBar {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FloatingStatusBar)
public:
    explicit FloatingStatusBar(QWidget* window);

    // While `line` (a widget inside the window) is shown, the bar's bottom
    // edge stays above it.
    void keep_clear_of(QWidget* line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QPointer<QWidget> clear_of_;
};

} // namespace brindle
