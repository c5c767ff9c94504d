#pragma once
// Keeps every window of the program on the screen it opens on: a window
// larger than the screen's available area (the area without panels) is
// made no larger than it, and a window reaching past its edge is moved
// back inside, so that its buttons are always within reach. Menus, tool
// tips, maximised and full-screen windows are left alone.
//
// ScreenFit, installed on the application, applies this to every window as
// it is shown, whatever opens it (modal dialogs, message boxes, tool
// windows, the main window). GUI thread only.
#include <QObject>

class QCoreApplication;
class QRect;
class QWidget;

namespace brindle {

// Fits `window` (a top-level widget) to the available area of its screen
// now. Before the window is shown the frame the window manager adds is not
// known yet; another shown window's frame is taken as its likely size.
void fit_window_to_screen(QWidget* window);

// The area `window` is kept inside: the available geometry of the screen it
// opens on (its parent's screen before it is shown). Empty when there is no
// screen.
QRect screen_area_for(const QWidget* window);

// The event filter that fits each window as it is shown.
class ScreenFit : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenFit)
public:
    explicit ScreenFit(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs one ScreenFit, owned by `app`, on `app`; a second call does nothing.
void install_screen_fit(QCoreApplication* app);

} // namespace brindle
