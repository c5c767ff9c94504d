#include "Calendar/app/floating_status_bar.h"

#include <QEvent>

namespace brindle {

FloatingStatusBar::FloatingStatusBar(QWidget* window) : QStatusBar(window)
{
    setSizeGripEnabled(false);
    // On a solid background: it lies over the window's content.
    setAutoFillBackground(true);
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
    setGeometry(0, window->height() - height, window->width(), height);
}

} // namespace brindle

#include "moc_floating_status_bar.cpp"
