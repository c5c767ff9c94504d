// apply_styles and the tool page restyle: the whole window's look rebuilt
// from the settings, with nothing cached between calls.
#include "uiset/ui_set.h"

#include "Calendar/core/color_contrast.h"
#include "Calendar/core/config.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/skin_inks.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "uiset/main_window_sheets.h"
#include "uiset/setting_values.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <stdexcept>

namespace brindle {
namespace {

template <class W> W* required(W* widget, const char* name)
{
    if (!widget)
        throw std::runtime_error(std::string("the window has no ") + name);
    return widget;
}

void style_title_button(QPushButton* btn, const QFont& font, int s, const QIcon& icon)
{
    btn->setFont(font);
    btn->setFixedSize(s, s);
    btn->setIconSize(QSize(s, s));
    if (!icon.isNull())
        btn->setIcon(icon);
}

// A text colour with its stored alpha (a string or a number) as the rgba() the
// sheets use.
TitleInk ui_set_ink_of(const QColor& color, const Json& alpha, const QColor& list)
{
    TitleInk ink;
    ink.list = list;
    ink.r = color.red();
    ink.g = color.green();
    ink.b = color.blue();
    ink.t = QStringLiteral("rgba(%1, %2, %3, %4)")
                .arg(ink.r)
                .arg(ink.g)
                .arg(ink.b)
                .arg(QString::fromStdString(alpha.is_string() ? alpha.get<std::string>() : alpha.dump()));
    return ink;
}

} // namespace

QFont role_font(const Config& cfg, const QString& prefix)
{
    const std::string p = prefix.toStdString();
    const std::string size_key = p + "_font_size";
    QFont font(json_text(cfg.get(p + "_font_family")),
               static_cast<int>(strict_int(cfg.get(size_key), size_key.c_str())));
    font.setWeight(is_bold_weight(cfg.get(p + "_font_weight")) ? QFont::Bold : QFont::Normal);
    return font;
}

TitleInk title_ink_of(const Config& cfg)
{
    return ui_set_ink_of(title_text_of(cfg), cfg.get("title_alpha"), QColor(json_text(cfg.get("title_text_color"))));
}

QString month_box_sheet(const Config& cfg)
{
    return month_combo_qss(title_ink_of(cfg));
}

QColor status_text_color_of(const Config& cfg)
{
    return status_text_of(cfg);
}

TitleInk status_ink_of(const Config& cfg)
{
    return ui_set_ink_of(
        status_text_color_of(cfg), cfg.get("status_alpha"),
        QColor(_contrast_text(window_ground_of(cfg), QColor(json_text(cfg.get("status_text_color"))))));
}

QString countdown_box_sheet(const Config& cfg)
{
    return countdown_combo_qss(status_ink_of(cfg));
}

void UiSet::apply_styles()
{
    try {
        Config& cfg = host_.host_config();
        _apply_global_ui_font();
        // A window alpha the pass cannot read ends it here, before anything is restyled.
        (void)strict_int(cfg.get("window_alpha"), "window_alpha");

        const MainWindowWidgets w = host_.main_widgets();
        if (w.title_bar) {
            QColor c(json_text(cfg.get("title_bg_color")));
            c.setAlpha(static_cast<int>(int_value(cfg.get("title_bg_alpha"), "title_bg_alpha")));
            set_widget_style_sheet(w.title_bar, QStringLiteral("background-color: %1;").arg(rgba_of(c, c.alpha())));
        }

        const QFont title_font = role_font(cfg, QStringLiteral("title"));
        // The title texts and icons in the nearest shade that reads on the bar as it really is.
        const QColor title_color = title_text_of(cfg);
        const TitleInk ink = title_ink_of(cfg);
        QLabel* title_label = required(w.title_label, "title_label");
        title_label->setFont(title_font);
        set_widget_style_sheet(title_label, QStringLiteral("color: %1; background-color: transparent;").arg(ink.t));

        const int s = _icon_btn_d();
        const QString btn_ss = title_bar_button_qss(ink);
        if (w.lock_btn) {
            w.lock_btn->setFont(title_font);
            host_.update_lock_button();
        }
        // The window buttons' rules sit in their container's sheet: one copy
        // read once instead of one per button.
        QWidget* buttons_box = nullptr;
        for (QPushButton* b : {w.settings_btn, w.min_btn, w.max_btn, w.close_btn})
            if (QWidget* box = b ? b->parentWidget() : nullptr; box && box != buttons_box) {
                set_widget_style_sheet_part(box, "buttons", btn_ss);
                buttons_box = box;
            }
        if (w.settings_btn)
            style_title_button(w.settings_btn, title_font, s, create_gear_icon(title_color, s));
        if (w.login_btn) {
            w.login_btn->setFont(title_font);
            host_._update_login_button();
        }
        if (w.min_btn)
            style_title_button(w.min_btn, title_font, s, create_minimize_icon(title_color, s));
        if (w.max_btn) {
            style_title_button(w.max_btn, title_font, s, QIcon());
            host_.update_maximize_button();
        }
        if (w.close_btn)
            style_title_button(w.close_btn, title_font, s, create_close_icon(title_color, s));

        _apply_tools_styles();

        // Each box's rules sit in the sheet of the small container it lives
        // in, set before the box is made: the box and its list are styled
        // once, under their final rules, and a change here restyles them.
        const QString combo_ss = month_combo_qss(ink);
        for (QComboBox* combo : {required(w.year_combo, "year_combo"), required(w.month_combo, "month_combo")}) {
            combo->setFont(title_font);
            set_widget_style_sheet(required(combo->parentWidget(), "combo container"), combo_ss);
        }
        QPushButton* today = required(w.today_btn, "today_btn");
        QPushButton* nav[] = {required(w.year_left_btn, "year_left_btn"), required(w.year_right_btn, "year_right_btn"),
                              required(w.month_left_btn, "month_left_btn"),
                              required(w.month_right_btn, "month_right_btn"), today};
        today->setFont(title_font);
        const QString nav_ss = month_nav_button_qss(ink);
        for (QPushButton* b : nav) {
            b->setFont(title_font);
            set_widget_style_sheet(b, nav_ss);
        }

        QWidget* week_header = required(w.week_header_widget, "week_header_widget");
        {
            QColor c(json_text(cfg.get("week_bg_color")));
            const long long a = int_value(cfg.get("week_bg_alpha"), "week_bg_alpha");
            c.setAlpha(static_cast<int>(a));
            const QColor week_color = readable_role_color(cfg, "week", area_ground_of(cfg, "week"));
            const Json week_alpha = cfg.get("week_alpha");
            const QString week_ink =
                QStringLiteral("rgba(%1, %2, %3, %4)")
                    .arg(week_color.red())
                    .arg(week_color.green())
                    .arg(week_color.blue())
                    .arg(QString::fromStdString(week_alpha.is_string() ? week_alpha.get<std::string>()
                                                                       : week_alpha.dump()));
            // The day names' rules sit in the header's sheet: one sheet read
            // once instead of a copy on each of the seven names.
            set_widget_style_sheet_parts(
                week_header,
                {{"ground", QStringLiteral("background-color: %1;").arg(rgba_of(c, a))},
                 {"names", QStringLiteral("QLabel { color: %1; background-color: transparent; }").arg(week_ink)}});
        }
        const QFont week_font = role_font(cfg, QStringLiteral("week"));
        for (QLabel* label : w.week_labels) {
            label->setFont(week_font);
            label->setFixedHeight(30);
        }
        // The grid's sheet also holds the day cells' rules, which the grid's renderer owns.
        if (w.calendar_grid)
            set_widget_style_sheet_part(w.calendar_grid, "base", QStringLiteral("background-color: transparent;"));

        const QFont status_font = role_font(cfg, QStringLiteral("status"));
        const QColor status_color = status_text_color_of(cfg);
        const Json status_alpha = cfg.get("status_alpha");
        const TitleInk sink = status_ink_of(cfg);
        QLabel* status_label = required(w.status_label, "status_label");
        status_label->setFont(status_font);
        set_widget_style_sheet(status_label, QStringLiteral("color: %1; background-color: transparent;").arg(sink.t));

        int btn_h = w.countdown_start_btn ? w.countdown_start_btn->height() : 25;
        if (btn_h <= 0)
            btn_h = 25;
        QWidget* buttons_bar = nullptr;
        for (QPushButton* b : {w.notepad_btn, w.search_tool_btn, w.tools_toggle_btn, w.calc_open_btn,
                               w.countdown_start_btn, w.schedule_mode_btn, w.schedule_settings_btn}) {
            if (!b)
                continue;
            b->setFont(status_font);
            // The buttons' rules sit in their bar's sheet, like the countdown
            // boxes': one copy read once instead of one per button.
            if (QWidget* bar = b->parentWidget(); bar && bar != buttons_bar) {
                set_widget_style_sheet_part(bar, "buttons", _status_btn_qss);
                buttons_bar = bar;
            }
            b->setFixedHeight(btn_h);
        }
        for (QLabel* label : {w.countdown_label, w.colon_label}) {
            if (!label)
                continue;
            label->setFont(status_font);
            set_widget_style_sheet(
                label, QStringLiteral("color: %1; background-color: transparent; font-weight: bold;").arg(sink.t));
        }
        const QString cd_ss = countdown_combo_qss(sink);
        for (QComboBox* combo : {required(w.countdown_hour_combo, "countdown_hour_combo"),
                                 required(w.countdown_min_combo, "countdown_min_combo")}) {
            combo->setFont(status_font);
            // Held by the status bar's sheet, like the year and month boxes'.
            set_widget_style_sheet_part(required(combo->parentWidget(), "combo container"), "countdown", cd_ss);
            QColor centre = status_color;
            centre.setAlpha(static_cast<int>(int_value(status_alpha, "status_alpha")));
            combo->setProperty("_center_text_color", centre);
            combo->update();
        }
        // The holiday refresh's failure line reads like the rest of the status strip.
        for (QLabel* label : {w.countdown_remain_label, w.holiday_note_label}) {
            if (!label)
                continue;
            label->setFont(status_font);
            set_widget_style_sheet(label, QStringLiteral("color: %1; background-color: transparent;").arg(sink.t));
        }

        if (host_.has_defer()) {
            if (!host_.in_startup())
                host_._defer(
                    0, [this] { host_.refresh_calendar(); }, QStringLiteral("cal_restyle"));
        } else {
            host_.refresh_calendar();
        }
    } catch (...) {
        _log_exc(QStringLiteral("apply_styles"));
    }
}

void UiSet::_apply_tools_styles()
{
    const ToolsFrameWidgets frame = host_.tools_frame();
    const QString nav = _tools_nav_btn_style();
    for (QPushButton* b : frame.tools_tab_btns)
        set_widget_style_sheet(b, nav);
    set_widget_style_sheet(frame.tools_left_toggle_btn, _tools_cmd_btn_style());

    const ToolPageStyle style = _tool_page_style();
    // Text the pages leave uncoloured (labels, check boxes, tabs) is drawn in
    // the page text colour too, so a dark skin never shows it black.
    set_widget_style_sheet_part(
        frame.tools_stack, "page_text",
        QStringLiteral("QLabel, QCheckBox, QRadioButton, QGroupBox, QTabBar, QTableWidget { color: %1; }")
            .arg(style.text.name()));
    host_.restyle_tool_pages(style);
}

} // namespace brindle
