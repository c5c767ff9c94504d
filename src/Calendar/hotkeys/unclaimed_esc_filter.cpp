#include "Calendar/hotkeys/unclaimed_esc_filter.h"

#include <QKeyEvent>

namespace brindle {

UnclaimedEscFilter::UnclaimedEscFilter(QObject* window, std::function<void()> on_esc)
    : QObject(window), window_(window), on_esc_(std::move(on_esc))
{
    window_->installEventFilter(this);
}

bool UnclaimedEscFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_ || event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    key->accept();
    on_esc_();
    return true;
}

} // namespace brindle
