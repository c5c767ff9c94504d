#include "uiset/main_window_sheets.h"

#include "Calendar/core/color_contrast.h"

namespace brindle {

QString rgba_of(const QColor& c, long long alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

namespace {

QString rgb3(const TitleInk& ink, int alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(ink.r).arg(ink.g).arg(ink.b).arg(alpha);
}

QColor list_ink(const TitleInk& ink)
{
    return ink.list.isValid() ? ink.list : QColor(ink.r, ink.g, ink.b);
}

QString list_rgb3(const TitleInk& ink, int alpha)
{
    const QColor c = list_ink(ink);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// The ground of a drop-down list under the list's ink: the light ground for
// a dark ink, a dark one for a light ink (the dark skins), so the items never
// stand white on white.
QString list_ground(const TitleInk& ink, int light_alpha)
{
    return _is_light_ink(list_ink(ink)) ? QStringLiteral("rgba(45, 45, 48, 240)")
                                        : QStringLiteral("rgba(255, 255, 255, %1)").arg(light_alpha);
}

} // namespace

QString title_bar_button_qss(const TitleInk& ink)
{
    return QStringLiteral("QPushButton { color: %1; background-color: transparent; border: none; "
                          "border-radius: 5px; }"
                          "QPushButton:hover { background-color: %2; border-color: %1; }")
        .arg(ink.t, rgb3(ink, 80));
}

QString month_combo_qss(const TitleInk& ink)
{
    return QStringLiteral(
               "QComboBox { color: %1; background-color: transparent; border: 1px solid %1; "
               "border-radius: 5px; padding: 3px 5px; text-align: center; }"
               "QComboBox { combobox-popup: 0; }" // a list of the box's visible rows, not a menu one screen high
               "QComboBox::drop-down { border: none; width: 0px; }"
               "QComboBox::down-arrow { image: none; border: none; width: 0px; height: 0px; }"
               "QComboBox:hover { background-color: %2; }"
               "QComboBox QAbstractItemView { color: %1; text-align: center; }"
               "QComboBox QAbstractItemView { color: %3; background-color: %6; "
               "selection-background-color: %4; }"
               "QComboBox QAbstractItemView::item:selected { background-color: %5; }")
        .arg(ink.t, rgb3(ink, 80), list_rgb3(ink, 200), list_rgb3(ink, 50), list_rgb3(ink, 60), list_ground(ink, 150));
}

QString month_nav_button_qss(const TitleInk& ink)
{
    return QStringLiteral("QPushButton { color: %1; background-color: transparent; border: 1px solid %1; "
                          "border-radius: 5px; padding: 3px 8px; }"
                          "QPushButton:hover { background-color:%2; }")
        .arg(ink.t, rgb3(ink, 80));
}

QString countdown_combo_qss(const TitleInk& s)
{
    return QStringLiteral("QComboBox, Qlabel { color: %1; background-color: transparent; border: 1px solid %1; "
                          "border-radius: 5px; padding: 3px 5px; text-align: center; }"
                          "QComboBox { combobox-popup: 0; }" // a scrolling list of a few rows, not one screen high
                          "QComboBox::drop-down { border: none; width: 0px; }"
                          "QComboBox::down-arrow { image: none; border: none; width: 0px; height: 0px; }"
                          "QComboBox:hover { background-color: %2; border-color: %1; }"
                          "QComboBox QAbstractItemView { color: %3; background-color: %7; "
                          "selection-background-color: %4; border: 1px solid %5; }"
                          "QComboBox QAbstractItemView::item:selected { background-color: %6; }")
        .arg(s.t, rgb3(s, 80), list_rgb3(s, 255), list_rgb3(s, 50), list_rgb3(s, 100), list_rgb3(s, 60),
             list_ground(s, 200));
}

const QString _status_btn_qss =
    QStringLiteral("QPushButton { color: #ffffff; background-color: #4a86ff; border: 1px solid #4a86ff; "
                   "border-radius: 4px; padding: 2px 8px; }"
                   "QPushButton:hover { background-color: #3a76ef; border-color: #3a76ef; }"
                   "QPushButton:pressed { background-color: #2f68e0; border-color: #2f68e0; }");

QString tools_nav_btn_style(const QString& c)
{
    return QStringLiteral("QPushButton { padding: 8px 0px; text-align: center; border: 1px solid ") + c
        + QStringLiteral("; border-radius: 5px; background-color: transparent; color: ") + c
        + QStringLiteral("; }QPushButton:hover { padding: 7px 0px; border: 2px solid ") + c
        + QStringLiteral("; }QPushButton:checked { padding: 7px 0px; border: 2px solid ") + c
        + QStringLiteral("; font-weight: bold; background-color: transparent; color: ") + c + QStringLiteral("; }");
}

} // namespace brindle
