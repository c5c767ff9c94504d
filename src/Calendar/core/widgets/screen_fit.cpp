#include "Calendar/core/widgets/screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace brindle {
namespace {

const QString kFilterName = QStringLiteral("brindle_screen_fit");

bool is_fitted(const QWidget* window)
{
    if (!window->isWindow() || window->testAttribute(Qt::WA_DontShowOnScreen))
        return false;
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::SubWindow:
        return false;
    default:
        break;
    }
    return !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

QMargins frame_of(const QWidget* window)
{
    const QRect f = window->frameGeometry();
    const QRect g = window->geometry();
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// The frame the window manager puts around `window`: its own once known,
// else that of another framed window, else the style's title bar.
QMargins likely_frame(const QWidget* window)
{
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return {};
    const QMargins own = frame_of(window);
    if (!own.isNull())
        return own;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || (other->windowFlags() & Qt::FramelessWindowHint))
            continue;
        const QMargins seen = frame_of(other);
        if (!seen.isNull())
            return seen;
    }
    if (window->windowType() == Qt::Tool)
        return {};
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {0, title, 0, 0};
}

} // namespace

QRect screen_area_for(const QWidget* window)
{
    QScreen* screen = nullptr;
    if (window->isVisible())
        screen = QGuiApplication::screenAt(window->frameGeometry().center());
    if (!screen && !window->isVisible() && window->parentWidget())
        screen = window->parentWidget()->window()->screen();
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void fit_window_to_screen(QWidget* window)
{
    if (!window || !is_fitted(window))
        return;
    const QRect area = screen_area_for(window);
    if (area.isEmpty())
        return;
    if (QLayout* layout = window->layout())
        layout->activate(); // the minimum size follows the contents
    const QMargins frame = likely_frame(window);
    const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize room = area.size() - extra;
    const QSize size = window->size();
    // A minimum larger than the room is the window's own to mend (a scroll
    // area); the window is still moved to show as much as it can.
    const QSize fitted = size.boundedTo(room).expandedTo(window->minimumSize());

    // pos() is where the frame goes, also before the window is framed.
    QRect target(window->pos(), fitted + extra);
    if (fitted != size)
        target.moveCenter(QRect(window->pos(), size + extra).center());
    if (target.right() > area.right())
        target.moveRight(area.right());
    if (target.bottom() > area.bottom())
        target.moveBottom(area.bottom());
    if (target.left() < area.left())
        target.moveLeft(area.left());
    if (target.top() < area.top())
        target.moveTop(area.top());

    if (fitted != size)
        window->resize(fitted);
    if (target.topLeft() != window->pos())
        window->move(target.topLeft());
}

ScreenFit::ScreenFit(QObject* parent) : QObject(parent)
{
    setObjectName(kFilterName);
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow())
            fit_window_to_screen(widget);
    }
    return false;
}

void install_screen_fit(QCoreApplication* app)
{
    if (!app || app->findChild<ScreenFit*>(kFilterName, Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new ScreenFit(app));
}

} // namespace brindle

#include "moc_screen_fit.cpp"
