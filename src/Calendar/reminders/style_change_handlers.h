#pragma once
// The handlers the style settings dialog connects to its appearance, text,
// mark and pop-up controls. Each stores one setting (written to config.json
// at once) and brings the window up to date; the text handlers only queue
// the restyle, so a burst of changes costs one restyle on a later pass.
#include "Calendar/reminders/appearance_hooks.h"

#include <QString>

#include <string>

class QAbstractButton;
class QLabel;
class QSpinBox;
class QWidget;

namespace brindle {

class Config;

class StyleChangeHandlers {
public:
    StyleChangeHandlers(Config& config, AppearanceHooks hooks);

    // Value and read-out label.
    void _on_today_bg_alpha_changed(int val, QLabel* label);
    void _on_window_alpha_changed(int val, QLabel* label);
    void _on_title_bg_alpha_changed(int val, QLabel* label);
    void _on_right_bg_alpha_changed(int val, QLabel* label);
    void _on_week_bg_alpha_changed(int val, QLabel* label);
    void _on_mark_bg_alpha_changed(int val, QLabel* label);
    void _on_mark_size_changed(int val, QLabel* label);
    void _on_mark_radius_changed(int val, QLabel* label);

    // Text roles: `prefix` + "_font_size" / "_font_weight" / "_alpha".
    void _on_size_changed(const QString& prefix, int size);
    void _on_weight_changed(const QString& prefix, const QString& weight);
    void _on_text_alpha_change(const QString& prefix, int value);

    // Area colours with their swatch buttons; `dialog` parents the colour dialog.
    void _on_title_bg_changed(QAbstractButton* btn, QWidget* dialog);
    void _on_right_bg_changed(QAbstractButton* btn, QWidget* dialog);
    void _on_week_bg_changed(QAbstractButton* btn, QWidget* dialog);
    void _on_today_bg_changed(QAbstractButton* btn, QWidget* dialog);

    // Day-mark colours: the colour dialog starts on white, without a parent.
    void _on_mark_holiday_bg_changed();
    void _on_mark_workday_bg_changed();

    void _on_grid_width_changed(QSpinBox* spin);

    // The reminder pop-up's settings; every pop-up reads them afresh.
    void _on_popup_bg_changed(QAbstractButton* btn, QWidget* dialog);
    void _on_popup_bg_alpha_changed(int val, QLabel* label);
    void _on_popup_size_changed(int size);
    void _on_popup_weight_changed(const QString& weight);
    void _on_popup_alpha_changed(int val);

    // Queues apply_styles under `key`; without a deferral queue it runs now.
    void _apply_styles_deferred(const QString& key = QStringLiteral("apply_styles"));

private:
    // Stores a changed setting; a failed save is shown, the change holds
    // for this run.
    void store(const std::string& key, int value);
    void store(const std::string& key, const std::string& value);
    void store_with_label(const char* key, int val, QLabel* label);
    bool choose_area_colour(const char* key, QAbstractButton* btn, QWidget* dialog);
    bool choose_mark_colour(const char* key);

    Config& config_;
    AppearanceHooks hooks_;
};

} // namespace brindle
