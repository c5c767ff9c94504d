#pragma once
// The window's own Esc: watches the main window for an Esc press that no
// widget inside it took. Qt hands a key press to the focused widget first and
// then up through its parents, so the press reaches the window only when the
// widget under the user's hands (an item editor, the calculator, ...) ignored
// it; a drop-down list or menu holds the keyboard while it is open and closes
// itself. A window-wide shortcut would take the key before all of them.
#include <QObject>

#include <functional>

namespace brindle {

class UnclaimedEscFilter : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnclaimedEscFilter)
public:
    // Installs itself on `window`, whose child it becomes; `on_esc` runs on
    // every unclaimed Esc press.
    UnclaimedEscFilter(QObject* window, std::function<void()> on_esc);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* window_;
    std::function<void()> on_esc_;
};

} // namespace brindle
