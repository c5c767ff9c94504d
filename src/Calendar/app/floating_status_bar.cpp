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

void FloatingStatusBar::keep_clear_of(QWidget* line)
{
    if (clear_of_)
        clear_of_->removeEventFilter(this);
    clear_of_ = line;
    if (line)
        line->installEventFilter(this);
    if (isVisible())
        place();
}

bool FloatingStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == parent() && type == QEvent::Resize)
        place();
    else if (watched == clear_of_ && isVisible()
             && (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize))
        place();
    return false;
}

void FloatingStatusBar::place()
{
    const QWidget* window = parentWidget();
    const int height = sizeHint().height();
    const int width = std::min(window->width(), fontMetrics().horizontalAdvance(currentMessage()) + kTextMarginsPx);
    int bottom = window->height();
    if (clear_of_ && clear_of_->isVisible() && window->isAncestorOf(clear_of_))
        bottom = std::min(bottom, clear_of_->mapTo(window, QPoint(0, 0)).y());
    setGeometry((window->width() - width) / 2, std::max(0, bottom - height), width, height);
}

} // namespace brindle

#include "moc_floating_status_bar.cpp"
