#include "uiset/ui_set.h"

#include "Calendar/core/color_contrast.h"
#include "Calendar/core/config.h"
#include "Calendar/core/skin_inks.h"
#include "Calendar/core/widgets/colour_swatch.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/widgets/tool_page_sheets.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "uiset/main_window_sheets.h"
#include "uiset/setting_values.h"
#include "uiset/title_bar_icons.h"

#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace brindle {

UiSet::UiSet(UiSetHost& host)
    : host_(host), menu_runner_([](QMenu* menu, const QPoint& pos) { menu->exec(pos); }), staged_restyle_(*this, host)
{
}

// ---------------------------------------------------------------- accents

QColor UiSet::_tools_accent_color() const
{
    QString text = json_text(host_.host_config().get("title_text_color"));
    if (text.isEmpty())
        text = QStringLiteral("#000000");
    QColor c(text);
    return c.isValid() ? c : QColor(0, 0, 0);
}

QColor UiSet::_tools_page_text_color() const
{
    return contrast_text_over(window_ground_of(host_.host_config()), _tools_accent_color());
}

QString UiSet::_mk_icon_color() const
{
    return _tools_accent_color().name();
}

// The tools view's buttons stand on the window's ground: the accent in its
// nearest shade that reads there.
QString UiSet::_tools_cmd_btn_style() const
{
    return tools_cmd_btn_style(_readable_ink(_tools_accent_color(), window_ground_of(host_.host_config())).name());
}
QString UiSet::_tools_nav_btn_style() const
{
    return tools_nav_btn_style(_readable_ink(_tools_accent_color(), window_ground_of(host_.host_config())).name());
}

ToolPageStyle UiSet::_tool_page_style() const
{
    const QColor ground = window_ground_of(host_.host_config());
    return ToolPageStyle{_tools_page_text_color(), _readable_ink(_tools_accent_color(), ground), ground};
}

std::optional<QString> UiSet::_mk_pct_color(const Json& pct) const
{
    double number = 0.0;
    if (pct.is_null())
        return std::nullopt;
    if (pct.is_number()) {
        number = pct.get<double>();
    } else {
        QString text = pct.is_string() ? json_text(pct) : QString::fromStdString(pct.dump());
        if (text.isEmpty() || text == QStringLiteral("--"))
            return std::nullopt;
        text.remove(QLatin1Char('%'));
        bool ok = false;
        number = text.trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    const Json ms = host_.market_settings();
    auto colour = [&](const char* key, const char* fallback) {
        if (ms.is_object() && ms.contains(key) && ms[key].is_string())
            return json_text(ms[key]);
        return QString::fromLatin1(fallback);
    };
    if (number > 0)
        return colour("up_color", "#e53935");
    if (number < 0)
        return colour("down_color", "#2e7d32");
    return colour("text_color", "#333333");
}

// ---------------------------------------------------------------- slots

void UiSet::store_setting(const std::string& key, Json value)
{
    set_setting_or_tell(nullptr, host_.host_config(), key, std::move(value), QStringLiteral("样式设置"));
}

bool UiSet::choose_area_color(const char* key, QPushButton* btn, QWidget* dialog)
{
    const QColor initial(json_text(host_.host_config().get(key)));
    const QColor chosen = _zh_get_color(initial, dialog);
    if (!chosen.isValid())
        return false;
    store_setting(key, chosen.name().toStdString());
    if (btn)
        set_widget_style_sheet(btn, colour_swatch_sheet(chosen));
    return true;
}

void UiSet::_on_bg_color_changed(QPushButton* btn, QWidget* dialog)
{
    if (choose_area_color("window_bg_color", btn, dialog))
        restyle(kRestyleGround);
}

void UiSet::_on_cal_bg_changed(QPushButton* btn, QWidget* dialog)
{
    if (choose_area_color("calendar_bg_color", btn, dialog))
        apply_styles();
}

void UiSet::_on_grid_color_changed(QPushButton* btn, QWidget* dialog)
{
    if (choose_area_color("grid_color", btn, dialog)) {
        apply_styles();
        host_.refresh_calendar();
    }
}

void UiSet::_choose_text_color(const QString& prefix, QPushButton* btn)
{
    const QColor chosen = _zh_get_color();
    if (!chosen.isValid())
        return;
    store_setting((prefix + QStringLiteral("_text_color")).toStdString(), chosen.name().toStdString());
    if (btn)
        set_widget_style_sheet(btn, colour_swatch_sheet(chosen));
    host_.refresh_calendar();
    // The title text colour is the tool pages' accent too: every built page
    // restyles, which takes turns of its own. The others restyle a few
    // widgets of the window and are done at once.
    if (prefix == QStringLiteral("title"))
        restyle(kRestyleWindow);
    else
        apply_styles();
}

void UiSet::_on_cal_bg_alpha_changed(int val, QLabel* label)
{
    if (label)
        label->setText(QString::number(val));
    store_setting("calendar_bg_alpha", val);
    apply_styles();
}

void UiSet::_on_icon_button_size_changed(QSpinBox* spin)
{
    const int value = std::max(16, std::min(48, spin->value()));
    store_setting("icon_button_size", value);
    apply_styles();
}

void UiSet::_on_font_changed(const QString& prefix, const QString& font_family)
{
    store_setting((prefix + QStringLiteral("_font_family")).toStdString(), font_family.toStdString());
    apply_styles();
}

void UiSet::_on_mark_font_changed(const QFont& font)
{
    store_setting("mark_font_family", font.family().toStdString());
    host_.refresh_calendar();
}

void UiSet::_on_mark_font_size_changed(int size)
{
    store_setting("mark_font_size", size);
    host_.refresh_calendar();
}

void UiSet::_on_mark_font_weight_changed(const QString& weight)
{
    store_setting("mark_font_weight", weight.toStdString());
    host_.refresh_calendar();
}

void UiSet::_on_mark_text_color_changed()
{
    const QColor chosen = _zh_get_color();
    if (!chosen.isValid())
        return;
    store_setting("mark_text_color", chosen.name().toStdString());
    host_.refresh_calendar();
}

void UiSet::_on_popup_font_changed(const QString& font_family)
{
    store_setting("popup_font_family", font_family.toStdString());
}

void UiSet::_on_popup_text_color_changed(QPushButton* btn)
{
    const QColor chosen = _zh_get_color(QColor(Qt::white));
    if (!chosen.isValid())
        return;
    store_setting("popup_text_color", chosen.name().toStdString());
    if (btn)
        set_widget_style_sheet(btn, colour_swatch_sheet(chosen));
}

// ---------------------------------------------------------------- icons

double UiSet::_icon_dpr() const
{
    QWidget* w = host_.host_window();
    return clamp_icon_dpr(w ? w->devicePixelRatioF() : 1.0);
}

int UiSet::_icon_btn_d() const
{
    const long long v = loose_int(host_.host_config().get("icon_button_size", 30)).value_or(30);
    return static_cast<int>(std::max(16LL, std::min(48LL, v)));
}

int UiSet::_btn_d() const
{
    const long long v = loose_int(host_.host_config().get("title_font_size", 10)).value_or(10);
    return static_cast<int>(std::max(16LL, 2 * v));
}

int UiSet::_settings_btn_d() const
{
    return _btn_d() + 4;
}

QIcon UiSet::create_gear_icon(const QColor& color, int size) const
{
    return brindle::create_gear_icon(color, size);
}
QIcon UiSet::create_status_dot_icon(const QColor& fill, const QColor& border, int size) const
{
    return brindle::create_status_dot_icon(fill, border, size);
}
QIcon UiSet::create_lock_icon(const QColor& color, bool locked, int size) const
{
    return brindle::create_lock_icon(color, locked, size, _icon_dpr());
}
QIcon UiSet::create_minimize_icon(const QColor& color, int size) const
{
    return brindle::create_minimize_icon(color, size);
}
QIcon UiSet::create_maximize_icon(const QColor& color, int size) const
{
    return brindle::create_maximize_icon(color, size);
}
QIcon UiSet::create_restore_icon(const QColor& color, int size) const
{
    return brindle::create_restore_icon(color, size);
}
QIcon UiSet::create_close_icon(const QColor& color, int size) const
{
    return brindle::create_close_icon(color, size);
}

// ---------------------------------------------------------------- menu

void UiSet::show_settings_menu()
{
    if (host_.has_defer())
        host_._defer(
            0, [this] { _show_settings_menu_now(); }, QStringLiteral("settings_menu"));
    else
        _show_settings_menu_now();
}

void UiSet::_show_settings_menu_now()
{
    const MainWindowWidgets w = host_.main_widgets();
    if (!w.settings_menu || !w.settings_btn)
        return;
    const QPoint pos = w.settings_btn->mapToGlobal(QPoint(0, w.settings_btn->height()));
    menu_runner_(w.settings_menu, pos);
}

void UiSet::open_style_settings()
{
    if (host_.has_defer())
        host_._defer(
            0, [this] { _open_style_settings_dialog(); }, QStringLiteral("style_dlg"));
    else
        _open_style_settings_dialog();
}

} // namespace brindle
