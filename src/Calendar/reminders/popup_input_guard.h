#pragma once
// Keeps a notification pop-up out of the user's typing. The pop-up is shown
// without taking the focus, so the window the user types in keeps it; where
// the platform activates the pop-up anyway, the activation goes straight back
// to that window and every key that reached the pop-up meanwhile is passed on
// to it, so no key is lost and none answers the pop-up (the user answers it
// with a click). Over a modal dialog the pop-up stays clickable: its window
// is kept transient for whichever modal window would block it. Owned by the
// pop-up it guards.
#include <QObject>
#include <QPointer>

class QWidget;

namespace brindle {

class PopupInputGuard : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PopupInputGuard)
public:
    // Sets the pop-up's showing flags; call before it is shown.
    explicit PopupInputGuard(QWidget* popup);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void remember_typing_window();
    void hand_focus_back();
    void pass_key_on(QEvent* event);
    void stay_above_modal();

    QWidget* popup_;
    QPointer<QWidget> typing_window_; // the window that had the focus as the pop-up came
};

} // namespace brindle
