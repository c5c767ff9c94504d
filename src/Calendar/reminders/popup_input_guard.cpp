#include "Calendar/reminders/popup_input_guard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace brindle {

PopupInputGuard::PopupInputGuard(QWidget* popup) : QObject(popup), popup_(popup)
{
    popup->setAttribute(Qt::WA_ShowWithoutActivating);
    popup->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    popup->installEventFilter(this);
}

bool PopupInputGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != popup_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        remember_typing_window();
        stay_above_modal();
        break;
    case QEvent::WindowActivate:
        hand_focus_back();
        break;
    case QEvent::WindowBlocked:
        stay_above_modal();
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        pass_key_on(event);
        return true;
    case QEvent::ShortcutOverride:
        // Claimed, so that no shortcut of the program fires from the pop-up;
        // the key itself then comes as a press and is passed on.
        event->accept();
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void PopupInputGuard::remember_typing_window()
{
    QWidget* active = QApplication::activeWindow();
    if (active && active != popup_)
        typing_window_ = active;
}

void PopupInputGuard::hand_focus_back()
{
    if (typing_window_ && typing_window_->isVisible())
        typing_window_->activateWindow();
}

void PopupInputGuard::pass_key_on(QEvent* event)
{
    if (!typing_window_ || !typing_window_->isVisible())
        return; // nobody was typing: the key answers nothing
    QWidget* target = typing_window_->focusWidget() ? typing_window_->focusWidget() : typing_window_.data();
    const auto* key = static_cast<QKeyEvent*>(event);
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                   key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
    QApplication::sendEvent(target, &copy);
}

void PopupInputGuard::stay_above_modal()
{
    QWidget* modal = QApplication::activeModalWidget();
    QWindow* own = popup_->windowHandle();
    if (!modal || modal == popup_ || !own || !modal->windowHandle())
        return;
    own->setTransientParent(modal->windowHandle());
}

} // namespace brindle

#include "moc_popup_input_guard.cpp"
