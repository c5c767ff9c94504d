#include "Calendar/app/input_burst_watch.h"

#include <QEvent>

namespace brindle {

InputBurstWatch::InputBurstWatch(std::function<void()> on_input, QObject* parent)
    : QObject(parent), on_input_(std::move(on_input))
{
}

void InputBurstWatch::watch(QObject* widget)
{
    if (widget)
        widget->installEventFilter(this);
}

bool InputBurstWatch::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::Wheel || event->type() == QEvent::KeyPress) && on_input_)
        on_input_();
    return QObject::eventFilter(watched, event);
}

} // namespace brindle

#include "moc_input_burst_watch.cpp"
