#pragma once
// What the styling half needs of the main window: its settings, the widgets
// it styles, the deferral queue and the refresh operations of other parts.
// The main window implements this interface and owns the UiSet that uses it.
#include "Calendar/core/json_io.h"
#include "uiset/main_window_widgets.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QLabel;
class QObject;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QWidget;

namespace brindle {

class CloudSyncPort;
class Config;
class WindowConfig;
struct ToolPageStyle;

// The tools view's frame, which the window styles; null until the tools
// view is first needed. Its pages style themselves (restyle_tool_pages).
struct ToolsFrameWidgets {
    QList<QPushButton*> tools_tab_btns;
    QPushButton* tools_left_toggle_btn = nullptr;
    QStackedWidget* tools_stack = nullptr;
};

// The window's own style slots that the style settings dialog connects:
// each stores one setting and refreshes what it affects.
class WindowStyleSlots {
public:
    virtual ~WindowStyleSlots() = default;
    virtual void _on_window_alpha_changed(int val, QLabel* label) = 0;
    virtual void _on_title_bg_changed(QAbstractButton* btn, QWidget* dialog) = 0;
    virtual void _on_title_bg_alpha_changed(int val, QLabel* label) = 0;
    virtual void _on_right_bg_changed(QAbstractButton* btn, QWidget* dialog) = 0;
    virtual void _on_right_bg_alpha_changed(int val, QLabel* label) = 0;
    virtual void _on_week_bg_changed(QAbstractButton* btn, QWidget* dialog) = 0;
    virtual void _on_week_bg_alpha_changed(int val, QLabel* label) = 0;
    virtual void _on_today_bg_changed(QAbstractButton* btn, QWidget* dialog) = 0;
    virtual void _on_today_bg_alpha_changed(int val, QLabel* label) = 0;
    virtual void _on_popup_bg_changed(QAbstractButton* btn, QWidget* dialog) = 0;
    virtual void _on_popup_bg_alpha_changed(int val, QLabel* label) = 0;
    virtual void _on_grid_width_changed(QSpinBox* spin) = 0;
    virtual void _on_size_changed(const QString& prefix, int size) = 0;
    virtual void _on_weight_changed(const QString& prefix, const QString& weight) = 0;
    virtual void _on_text_alpha_change(const QString& prefix, int value) = 0;
    virtual void _on_mark_holiday_bg_changed() = 0;
    virtual void _on_mark_workday_bg_changed() = 0;
    virtual void _on_mark_bg_alpha_changed(int val, QLabel* label) = 0;
    virtual void _on_mark_size_changed(int val, QLabel* label) = 0;
    virtual void _on_mark_radius_changed(int val, QLabel* label) = 0;
};

class UiSetHost {
public:
    virtual ~UiSetHost() = default;

    virtual QWidget* host_window() = 0; // the main window; parent of the dialog
    virtual Config& host_config() = 0;
    virtual WindowConfig& host_window_config() = 0;
    virtual MainWindowWidgets main_widgets() = 0;
    virtual ToolsFrameWidgets tools_frame() = 0;
    // Hands `style` to each built tool page, which restyles its own widgets,
    // those set aside included.
    virtual void restyle_tool_pages(const ToolPageStyle& style) = 0;
    // Tool pages off screen can leave the window while a restyle changes
    // the sheets above them, which Qt would otherwise repolish with what is
    // shown; a page put back, or shown again, is polished under the sheets
    // of the moment.
    virtual QList<int> hidden_tool_pages() = 0;
    // A large page leaves and comes back in steps, one a turn: each is true
    // while steps of that page remain.
    virtual bool set_tool_page_aside_step(int index) = 0;
    virtual bool put_tool_page_back_step(int index) = 0;

    // The keyed deferral queue; without one (has_defer false) work runs at once.
    virtual bool has_defer() const = 0;
    virtual void _defer(int ms, std::function<void()> fn, const QString& key) = 0;
    virtual bool closing() const = 0;
    virtual bool in_startup() const = 0;

    virtual void refresh_calendar() = 0;
    virtual void update_window_background() = 0;
    virtual void update_lock_button() = 0;
    virtual void update_maximize_button() = 0;
    virtual void _update_login_button() = 0;
    // The market page's settings (up_color, down_color, text_color); an empty
    // object when the page has none.
    virtual Json market_settings() = 0;
    virtual void _apply_tool_customization() = 0;

    virtual WindowStyleSlots& style_slots() = 0;

    // System tab.
    virtual bool check_auto_start_status() = 0;
    // False when the change could not be made; the check box then goes back.
    virtual bool on_auto_start_toggled(bool checked) = 0;
    // False for a file that cannot be used; throws when config.json cannot
    // be written, the choice then holding for this run.
    virtual bool set_reminder_music(const QString& path) = 0;
    virtual bool play_reminder_sound() = 0;
    virtual void stop_reminder_sound() = 0;
    // Calls `ended` when a reminder sound stops by itself, `no_output` when a
    // play found no audio output and `failed` with the file's name and the
    // cause when the file cannot be played, for as long as `context` lives.
    virtual void watch_reminder_sound(QObject* context, std::function<void()> ended, std::function<void()> no_output,
                                      std::function<void(const QString&)> failed) = 0;
    virtual void clear_reminder_player_source() = 0;
    virtual void show_preview_popup() = 0;
    // As set_reminder_music.
    virtual bool set_app_icon(const QString& path) = 0;
    virtual CloudSyncPort& cloud_sync() = 0;
};

} // namespace brindle
