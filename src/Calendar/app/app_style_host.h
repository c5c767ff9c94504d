#pragma once
// The main window as the styling half sees it (its names overlap with the
// window's own, hence an adapter), the window's style port over the one
// UiSet it owns, and the style handlers the style dialog connects to.
#include "Calendar/app/feature_ports.h"
#include "Calendar/app/style_window_host.h"
#include "uiset/ui_set_host.h"

#include <QColor>
#include <memory>

namespace brindle {

class AppReminderServices;
class CloudSyncPort;
class StyleChangeHandlers;
class UiSet;
struct AppearanceHooks;

class AppStyleHost final : public UiSetHost, public StylePort {
public:
    // The window, the feature ports its restyled parts are redrawn through,
    // and its reminder services.
    AppStyleHost(StyleWindowHost& window, AppFeatures& features, AppReminderServices& reminders);
    ~AppStyleHost() override;

    // StylePort
    void apply_styles() override;
    void apply_tools_styles() override;

    // UiSetHost
    QWidget* host_window() override;
    Config& host_config() override;
    WindowConfig& host_window_config() override;
    MainWindowWidgets main_widgets() override;
    ToolsFrameWidgets tools_frame() override;
    void restyle_tool_pages(const ToolPageStyle& style) override;
    QList<int> hidden_tool_pages() override;
    bool set_tool_page_aside_step(int index) override;
    bool put_tool_page_back_step(int index) override;
    bool has_defer() const override;
    void _defer(int ms, std::function<void()> fn, const QString& key) override;
    bool closing() const override;
    bool in_startup() const override;
    void refresh_calendar() override;
    void update_window_background() override;
    void update_lock_button() override;
    void update_maximize_button() override;
    void _update_login_button() override;
    // The text colour of the tool pages: the title bar's text colour made
    // readable on the window background.
    QColor tools_page_text_color() const;
    Json market_settings() override;
    void _apply_tool_customization() override;
    WindowStyleSlots& style_slots() override;
    bool check_auto_start_status() override;
    bool on_auto_start_toggled(bool checked) override;
    bool set_reminder_music(const QString& path) override;
    bool play_reminder_sound() override;
    void stop_reminder_sound() override;
    void watch_reminder_sound(QObject* context, std::function<void()> ended, std::function<void()> no_output,
                              std::function<void(const QString&)> failed) override;
    void clear_reminder_player_source() override;
    void show_preview_popup() override;
    bool set_app_icon(const QString& path) override;
    CloudSyncPort& cloud_sync() override;

    UiSet& ui_set() { return *ui_set_; }
    // The hooks the skin and style handlers refresh the window through.
    AppearanceHooks appearance_hooks();

private:
    StyleWindowHost& window_;
    AppFeatures& features_;
    AppReminderServices& reminders_;
    std::unique_ptr<UiSet> ui_set_;
    std::unique_ptr<StyleChangeHandlers> handlers_;
    std::unique_ptr<WindowStyleSlots> slots_;
    std::unique_ptr<CloudSyncPort> cloud_sync_;
};

} // namespace brindle
