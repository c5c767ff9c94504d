#include "Calendar/reminders/style_change_handlers.h"

#include "Calendar/core/config.h"
#include "Calendar/core/widgets/colour_swatch.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSpinBox>

namespace brindle {

namespace {

QColor colour_setting(const Config& config, const char* key)
{
    const Json value = config.get(key);
    return value.is_string() ? QColor(QString::fromStdString(value.get<std::string>())) : QColor();
}

std::string role_key(const QString& prefix, const char* suffix)
{
    return prefix.toStdString() + suffix;
}

} // namespace

StyleChangeHandlers::StyleChangeHandlers(Config& config, AppearanceHooks hooks)
    : config_(config), hooks_(std::move(hooks))
{
}

void StyleChangeHandlers::store(const std::string& key, int value)
{
    set_setting_or_tell(nullptr, config_, key, value, QStringLiteral("样式设置"));
}

void StyleChangeHandlers::store(const std::string& key, const std::string& value)
{
    set_setting_or_tell(nullptr, config_, key, value, QStringLiteral("样式设置"));
}

void StyleChangeHandlers::store_with_label(const char* key, int val, QLabel* label)
{
    // The read-out shows the value before the setting is written.
    if (label)
        label->setText(QString::number(val));
    store(key, val);
}

bool StyleChangeHandlers::choose_area_colour(const char* key, QAbstractButton* btn, QWidget* dialog)
{
    const QColor chosen = _zh_get_color(colour_setting(config_, key), dialog);
    if (!chosen.isValid())
        return false;
    store(key, chosen.name().toStdString());
    if (btn)
        set_widget_style_sheet(btn, colour_swatch_sheet(chosen));
    return true;
}

bool StyleChangeHandlers::choose_mark_colour(const char* key)
{
    // Starts on white whatever the current mark colour is.
    const QColor chosen = _zh_get_color(QColor(Qt::white));
    if (!chosen.isValid())
        return false;
    store(key, chosen.name().toStdString());
    return true;
}

void StyleChangeHandlers::_apply_styles_deferred(const QString& key)
{
    if (hooks_.defer)
        hooks_.defer(
            0, [hooks = hooks_] { hooks.run_apply_styles(); }, key);
    else
        hooks_.run_apply_styles();
}

void StyleChangeHandlers::_on_today_bg_alpha_changed(int val, QLabel* label)
{
    store_with_label("today_bg_alpha", val, label);
    hooks_.run_refresh_calendar();
}

void StyleChangeHandlers::_on_window_alpha_changed(int val, QLabel* label)
{
    store_with_label("window_alpha", val, label);
    hooks_.run_update_window_background();
}

void StyleChangeHandlers::_on_title_bg_alpha_changed(int val, QLabel* label)
{
    store_with_label("title_bg_alpha", val, label);
    hooks_.run_apply_styles();
}

void StyleChangeHandlers::_on_right_bg_alpha_changed(int val, QLabel* label)
{
    store_with_label("right_bg_alpha", val, label);
    hooks_.run_apply_styles();
}

void StyleChangeHandlers::_on_week_bg_alpha_changed(int val, QLabel* label)
{
    store_with_label("week_bg_alpha", val, label);
    hooks_.run_apply_styles();
}

void StyleChangeHandlers::_on_mark_bg_alpha_changed(int val, QLabel* label)
{
    store_with_label("mark_bg_alpha", val, label);
    hooks_.run_refresh_calendar();
}

void StyleChangeHandlers::_on_mark_size_changed(int val, QLabel* label)
{
    store_with_label("mark_size", val, label);
    hooks_.run_refresh_calendar();
}

void StyleChangeHandlers::_on_mark_radius_changed(int val, QLabel* label)
{
    store_with_label("mark_border_radius", val, label);
    hooks_.run_refresh_calendar();
}

void StyleChangeHandlers::_on_size_changed(const QString& prefix, int size)
{
    store(role_key(prefix, "_font_size"), size);
    _apply_styles_deferred();
}

void StyleChangeHandlers::_on_weight_changed(const QString& prefix, const QString& weight)
{
    store(role_key(prefix, "_font_weight"), weight.toStdString());
    _apply_styles_deferred();
}

void StyleChangeHandlers::_on_text_alpha_change(const QString& prefix, int value)
{
    store(role_key(prefix, "_alpha"), value);
    hooks_.run_refresh_calendar();
    _apply_styles_deferred();
}

void StyleChangeHandlers::_on_title_bg_changed(QAbstractButton* btn, QWidget* dialog)
{
    if (choose_area_colour("title_bg_color", btn, dialog))
        hooks_.run_apply_styles();
}

void StyleChangeHandlers::_on_right_bg_changed(QAbstractButton* btn, QWidget* dialog)
{
    if (choose_area_colour("right_bg_color", btn, dialog))
        hooks_.run_apply_styles();
}

void StyleChangeHandlers::_on_week_bg_changed(QAbstractButton* btn, QWidget* dialog)
{
    if (choose_area_colour("week_bg_color", btn, dialog))
        hooks_.run_apply_styles();
}

void StyleChangeHandlers::_on_today_bg_changed(QAbstractButton* btn, QWidget* dialog)
{
    if (choose_area_colour("today_bg_color", btn, dialog))
        hooks_.run_refresh_calendar();
}

void StyleChangeHandlers::_on_mark_holiday_bg_changed()
{
    if (choose_mark_colour("mark_holiday_bg_color"))
        hooks_.run_refresh_calendar();
}

void StyleChangeHandlers::_on_mark_workday_bg_changed()
{
    if (choose_mark_colour("mark_workday_bg_color"))
        hooks_.run_refresh_calendar();
}

void StyleChangeHandlers::_on_grid_width_changed(QSpinBox* spin)
{
    store("grid_width", spin->value());
    hooks_.run_apply_styles();
    hooks_.run_refresh_calendar();
}

void StyleChangeHandlers::_on_popup_bg_changed(QAbstractButton* btn, QWidget* dialog)
{
    choose_area_colour("popup_bg_color", btn, dialog);
}

void StyleChangeHandlers::_on_popup_bg_alpha_changed(int val, QLabel* label)
{
    store_with_label("popup_bg_alpha", val, label);
}

void StyleChangeHandlers::_on_popup_size_changed(int size)
{
    store("popup_font_size", size);
}

void StyleChangeHandlers::_on_popup_weight_changed(const QString& weight)
{
    store("popup_font_weight", weight.toStdString());
}

void StyleChangeHandlers::_on_popup_alpha_changed(int val)
{
    store("popup_alpha", val);
}

} // namespace brindle
