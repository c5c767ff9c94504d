#pragma once
// A small window with the widgets the styling half styles, implementing
// UiSetHost over a real Config in a temporary data folder. Its refreshes
// paint a few cells from the settings, so a test can see a change arrive.
#include "Calendar/core/config.h"
#include "Calendar/core/window_config.h"
#include "Calendar/reminders/style_change_handlers.h"
#include "support/temp_data_dir.h"
#include "uiset/cloud_sync_port.h"
#include "uiset/ui_set.h"
#include "uiset/window_style_slots_for.h"

#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

namespace brindle::test {

class RecordingCloudSync final : public CloudSyncPort {
public:
    void _cloud_sync(const QString& mode, const QString& module, const QStringList& file_paths,
                     std::function<void()> reload_fn) override
    {
        calls_.append({mode, module, file_paths});
        last_reload_ = std::move(reload_fn);
    }
    struct Call {
        QString mode, module;
        QStringList files;
    };
    QList<Call> calls_;
    std::function<void()> last_reload_;
};

class StandInWindow : public QWidget, public UiSetHost {
    Q_DISABLE_COPY_MOVE(StandInWindow)
public:
    // `with_defer` false: a window without a deferral queue.
    explicit StandInWindow(bool with_defer = true);
    ~StandInWindow() override;

    // UiSetHost
    QWidget* host_window() override { return this; }
    Config& host_config() override { return *config_; }
    WindowConfig& host_window_config() override { return *window_config_; }
    MainWindowWidgets main_widgets() override { return w_; }
    ToolsFrameWidgets tools_frame() override { return tools_; }
    void restyle_tool_pages(const ToolPageStyle& style) override { page_styles_.append(style); }
    QList<int> hidden_tool_pages() override { return {}; } // it has no tool pages
    bool set_tool_page_aside_step(int) override { return false; }
    bool put_tool_page_back_step(int) override { return false; }
    bool has_defer() const override { return with_defer_; }
    void _defer(int ms, std::function<void()> fn, const QString& key) override;
    bool closing() const override { return closing_; }
    bool in_startup() const override { return in_startup_; }
    void refresh_calendar() override;
    void update_window_background() override;
    void update_lock_button() override;
    void update_maximize_button() override;
    void _update_login_button() override;
    Json market_settings() override { return market_; }
    void _apply_tool_customization() override;
    WindowStyleSlots& style_slots() override { return *slots_; }
    bool check_auto_start_status() override { return auto_start_; }
    bool on_auto_start_toggled(bool checked) override;
    bool set_reminder_music(const QString& path) override;
    bool play_reminder_sound() override
    {
        ++plays_;
        return play_ok_;
    }
    void stop_reminder_sound() override { ++stops_; }
    void watch_reminder_sound(QObject*, std::function<void()> ended, std::function<void()> no_output,
                              std::function<void(const QString&)> failed) override
    {
        sound_ended_ = std::move(ended);
        sound_without_output_ = std::move(no_output);
        sound_failed_ = std::move(failed);
    }
    void clear_reminder_player_source() override { ++source_clears_; }
    void show_preview_popup() override { ++preview_popups_; }
    bool set_app_icon(const QString& path) override;
    CloudSyncPort& cloud_sync() override { return cloud_; }

    std::function<void()> sound_ended_;
    std::function<void()> sound_without_output_;
    std::function<void(const QString&)> sound_failed_;

    // Runs queued work until none is left; returns the keys run, in order.
    QStringList run_deferred();
    QMap<QString, int> pending_delays() const;

    std::unique_ptr<UiSet> ui_;
    MainWindowWidgets w_;
    ToolsFrameWidgets tools_;
    QList<ToolPageStyle> page_styles_; // each style handed to the tool pages
    QWidget* central_ = nullptr;
    QLabel* today_cell_ = nullptr;   // painted by refresh_calendar
    QLabel* holiday_mark_ = nullptr; // painted by refresh_calendar
    QWidget* tool_bar_ = nullptr;
    QMap<QString, QPushButton*> tool_buttons_;

    Json market_ = Json::object();
    bool closing_ = false;
    bool in_startup_ = false;
    bool auto_start_ = false;
    bool auto_start_writable_ = true;
    bool play_ok_ = true;
    int refreshes_ = 0, backgrounds_ = 0, lock_updates_ = 0, max_updates_ = 0, login_updates_ = 0;
    int plays_ = 0, stops_ = 0, source_clears_ = 0, preview_popups_ = 0;
    int tool_customizations_ = 0;
    QStringList icons_set_;
    RecordingCloudSync cloud_;

private:
    TempDataDir data_;
    std::unique_ptr<Config> config_;
    std::unique_ptr<WindowConfig> window_config_;
    std::unique_ptr<StyleChangeHandlers> handlers_;
    std::unique_ptr<WindowStyleSlotsFor<StyleChangeHandlers>> slots_;
    bool with_defer_;
    struct Pending {
        int ms;
        std::function<void()> fn;
    };
    QMap<QString, Pending> pending_;
    std::vector<QString> order_;
};

} // namespace brindle::test
