#include "Calendar/hotkeys/dbl_ctrl_filter.h"

#include "Calendar/core/crash_log.h"

#include <QKeyEvent>

namespace brindle {

DblCtrlFilter::DblCtrlFilter(std::function<void()> callback, DblCtrlRecognizer::Clock clock, QObject* parent)
    : QObject(parent), cb_(std::move(callback)), state_(std::move(clock))
{
}

bool DblCtrlFilter::eventFilter(QObject* obj, QEvent* ev)
{
    try {
        const QEvent::Type type = ev->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<QKeyEvent*>(ev);
        const bool ctrl = key->key() == Qt::Key_Control;
        if (type == QEvent::KeyPress) {
            // Presses only set flags, so counting one per receiver is harmless.
            if (!ctrl)
                state_.other_down();
            else if (!key->isAutoRepeat())
                state_.ctrl_down();
        } else if (type == QEvent::ShortcutOverride) {
            // A key that a shortcut takes arrives as no KeyPress at all; it
            // still breaks the tap.
            if (!ctrl)
                state_.other_down();
        } else if (ctrl && !key->isAutoRepeat() && obj && obj->isWindowType()) {
            if (state_.ctrl_up() && cb_)
                cb_();
        }
    } catch (...) {
        _log_exc(QStringLiteral("DblCtrlFilter.eventFilter"));
    }
    return false;
}

} // namespace brindle

#include "moc_dbl_ctrl_filter.cpp"
