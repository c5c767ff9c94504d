#include "Calendar/app/tip_window.h"

#include "Calendar/core/tip_text_wrap.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/search_support/path_policy.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace brindle {

TipWindow::TipWindow() : QLabel(nullptr)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint | Qt::Tool);
    setTextFormat(Qt::PlainText); // a file name is never markup
    set_widget_style_sheet(this,
                           QStringLiteral("background-color: #ffffff; color: #000000; border: 1px solid "
                                          "#bdbdbd; padding: 4px 6px;"));
    hide();
}

QPoint TipWindow::_tip_position(const QPoint& pointer, const QSize& size, const QRect& screen)
{
    int x = pointer.x() + kPointerGap;
    int y = pointer.y() + kPointerGap;
    if (x + size.width() > screen.right())
        x = screen.right() - size.width();
    if (y + size.height() > screen.bottom())
        y = pointer.y() - size.height() - kPointerGap;
    return {std::max(screen.left(), x), std::max(screen.top(), y)};
}

void TipWindow::show_at(const QString& text, const QPoint& pointer)
{
    const bool windows_paths = PathPolicy::current().is_windows();
    setText(_wrap_tip_text(text, 44, windows_paths ? QStringLiteral("/\\") : QStringLiteral("/"),
                           windows_paths ? QLatin1Char('\\') : QLatin1Char('/')));
    setWordWrap(true);
    setMaximumWidth(kMaxWidth);
    adjustSize();
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    move(screen ? _tip_position(pointer, size(), screen->geometry()) : pointer + QPoint(kPointerGap, kPointerGap));
    show();
    raise();
}

} // namespace brindle

#include "moc_tip_window.cpp"
