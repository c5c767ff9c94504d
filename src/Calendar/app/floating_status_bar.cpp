#include "Calendar/app/floating_status_bar.h"

#include <QEvent>

#include <algorithm>

namespace brindle {

namespace {

// Room beside the text for the bar's own margins.
constexpr int kTextMarginsPx = 24;

} // namespace

FloatingStatusBar::FloatingStatusBar(QWidget* window) : QStatusBar(window)
{
    setSizeGripEnabled(false);
    // On a solid background: it lies over the window's content, whose
    // controls under it still take the mouse.
    setAutoFillBackground(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    window->installEventFilter(this);
    connect(this, &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (text.isEmpty()) {
            hide();
            return;
        }
        place();
        show();
        raise();
    });
}

bool FloatingStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return false;
}

void FloatingStatusBar::place()
{
    const QWidget* window = parentWidget();
    const int height = sizeHint().height();
    const int width = std::min(window->width(), fontMetrics().horizontalAdvance(currentMessage()) + kTextMarginsPx);
    setGeometry((window->width() - width) / 2, window->height() - height, width, height);
}

} // namespace brindle

#include "moc_floating_status_bar.cpp"
