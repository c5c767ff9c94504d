#include "Calendar/core/widgets/screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace brindle {
namespace {

const QString kFilterName = QStringLiteral("brindle_screen_fit");
// Set on a window fitted before the window manager's frame was known: it is
// fitted again once the frame arrives, after mapping.
const char* const kFrameGuessed = "brindle_screen_fit_frame_guessed";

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
// else that of another framed window, else the style's guess: a title bar
// above and borders on the other three sides.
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
    const QStyle* style = window->style();
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    return {border, title + border, border, border};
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
    const bool guessed = frame_of(window).isNull() && !frame.isNull();
    window->setProperty(kFrameGuessed, guessed ? QVariant(true) : QVariant());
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
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow())
        return false;
    if (type == QEvent::Show)
        fit_window_to_screen(widget);
    else if (widget->property(kFrameGuessed).toBool() && !frame_of(widget).isNull())
        fit_window_to_screen(widget); // the real frame has come: fitted for it now, once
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
