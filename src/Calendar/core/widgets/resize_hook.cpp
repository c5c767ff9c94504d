#include "Calendar/core/widgets/resize_hook.h"

#include <QEvent>
#include <QWidget>

namespace brindle {

ResizeHook::ResizeHook(QWidget* watched, std::function<void()> on_resize)
    : QObject(watched), on_resize_(std::move(on_resize))
{
    watched->installEventFilter(this);
}

bool ResizeHook::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && on_resize_)
        on_resize_();
    return QObject::eventFilter(watched, event);
}

} // namespace brindle
