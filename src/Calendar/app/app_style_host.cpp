#include "Calendar/app/app_style_host.h"

#include "Calendar/app/app_reminder_services.h"
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/core/config.h"
#include "Calendar/reminders/appearance_hooks.h"
#include "Calendar/reminders/auto_start_setting.h"
#include "Calendar/reminders/reminder_popup.h"
#include "Calendar/reminders/reminder_sound_player.h"
#include "Calendar/reminders/reminder_sound_watch.h"
#include "Calendar/reminders/style_change_handlers.h"
#include "Calendar/core/data_paths.h"
#include "file_extract/file_manage_page.h"
#include "file_extract/fm_table_view.h"
#include "market/market_page.h"
#include "market/market_page_files.h"
#include "uiset/cloud_sync_port.h"
#include "uiset/ui_set.h"
#include "uiset/window_style_slots_for.h"

#include <QAction>
#include <QLabel>

namespace brindle {

AppStyleHost::AppStyleHost(BrindleCalendarApp& window, AppReminderServices& reminders)
    : window_(window), reminders_(reminders)
{
    ui_set_ = std::make_unique<UiSet>(*this);
    handlers_ = std::make_unique<StyleChangeHandlers>(*window.config_, appearance_hooks());
    slots_ = std::make_unique<WindowStyleSlotsFor<StyleChangeHandlers>>(*handlers_);
    BrindleCalendarApp* w = &window;
    cloud_sync_ = std::make_unique<ForwardingCloudSync>(
        [w](const QString& mode, const QString& module, const QStringList& files, std::function<void()> reload_fn) {
            w->_cloud_sync(mode, module, files, std::move(reload_fn));
        });
}

AppStyleHost::~AppStyleHost() = default;

AppearanceHooks AppStyleHost::appearance_hooks()
{
    BrindleCalendarApp* w = &window_;
    return AppearanceHooks{
        [w] { w->features().styles->apply_styles(); },
        [w] { w->features().grid->update_window_background(); },
        [w] { w->features().grid->refresh_calendar(); },
        [w](double ms, std::function<void()> fn, const QString& key) { w->_defer(ms, std::move(fn), key); },
    };
}

void AppStyleHost::apply_styles()
{
    ui_set_->apply_styles();
}

void AppStyleHost::apply_tools_styles()
{
    ui_set_->_apply_tools_styles();
}

QWidget* AppStyleHost::host_window()
{
    return &window_;
}

Config& AppStyleHost::host_config()
{
    return *window_.config_;
}

WindowConfig& AppStyleHost::host_window_config()
{
    return *window_.window_config_;
}

MainWindowWidgets AppStyleHost::main_widgets()
{
    const BrindleCalendarApp& w = window_;
    MainWindowWidgets m;
    m.title_bar = w.title_bar_;
    m.title_label = w.title_label_;
    m.login_btn = w.login_btn_;
    m.settings_btn = w.settings_btn_;
    m.lock_btn = w.lock_btn_;
    m.min_btn = w.min_btn_;
    m.max_btn = w.max_btn_;
    m.close_btn = w.close_btn_;
    m.year_combo = w.year_combo_;
    m.month_combo = w.month_combo_;
    m.today_btn = w.today_btn_;
    m.year_left_btn = w.year_left_btn_;
    m.year_right_btn = w.year_right_btn_;
    m.month_left_btn = w.month_left_btn_;
    m.month_right_btn = w.month_right_btn_;
    m.week_header_widget = w.week_header_widget_;
    m.week_labels = w.week_labels_;
    m.calendar_grid = w.calendar_grid_;
    m.status_label = w.status_label_;
    m.notepad_btn = w.notepad_btn_;
    m.search_tool_btn = w.search_tool_btn_;
    m.tools_toggle_btn = w.tools_toggle_btn_;
    m.calc_open_btn = w.calc_open_btn_;
    m.countdown_start_btn = w.countdown_start_btn_;
    m.schedule_mode_btn = w.schedule_mode_btn_;
    m.schedule_settings_btn = w.schedule_settings_btn_;
    m.countdown_label = w.countdown_label_;
    m.colon_label = w.colon_label_;
    m.countdown_remain_label = w.countdown_remain_label_;
    m.countdown_hour_combo = w.countdown_hour_combo_;
    m.countdown_min_combo = w.countdown_min_combo_;
    m.settings_menu = w.settings_menu_;
    return m;
}

ToolPageWidgets AppStyleHost::tool_widgets()
{
    // Only the tools view's own frame exists in this build; its pages are
    // placeholders without widgets of their own.
    ToolPageWidgets t;
    t.tools_tab_btns = window_.tools_tab_btns_;
    t.tools_left_toggle_btn = window_.tools_left_toggle_btn_;
    t.tools_stack = window_.tools_stack_;
    if (auto* market = qobject_cast<MarketPage*>(window_.market_page_)) {
        t.market_status = market->status_label();
        t.market_page_built = true;
    }
    if (auto* page = qobject_cast<FileManagePage*>(window_.file_manage_page_)) {
        t.fm_status = page->fm_status;
        t.fm_grid = page->fm_grid;
        t._fm_action_btns = page->_fm_action_btns;
    }
    return t;
}

bool AppStyleHost::has_defer() const
{
    return true;
}

void AppStyleHost::_defer(int ms, std::function<void()> fn, const QString& key)
{
    window_._defer(ms, std::move(fn), key);
}

bool AppStyleHost::closing() const
{
    return window_.closing_;
}

bool AppStyleHost::in_startup() const
{
    return window_.in_startup_;
}

void AppStyleHost::refresh_calendar()
{
    window_.features().grid->refresh_calendar();
}

void AppStyleHost::update_window_background()
{
    window_.features().grid->update_window_background();
}

void AppStyleHost::update_lock_button()
{
    window_.features().grid->update_lock_button();
}

void AppStyleHost::update_maximize_button()
{
    window_.update_maximize_button();
}

void AppStyleHost::_update_login_button()
{
    window_._update_login_button();
}

void AppStyleHost::_market_apply_theme()
{
    if (auto* page = qobject_cast<MarketPage*>(window_.market_page_))
        page->apply_theme(tools_accent_color());
}

QColor AppStyleHost::tools_accent_color() const
{
    return ui_set_->_tools_accent_color();
}

Json AppStyleHost::market_settings()
{
    if (auto* page = qobject_cast<MarketPage*>(window_.market_page_))
        return page->settings();
    // The page is not built before it is first shown: its stored settings.
    return MarketPageFiles(DATA_DIR()).load_settings();
}

void AppStyleHost::_apply_tool_customization()
{
    window_._apply_tool_customization();
}

WindowStyleSlots& AppStyleHost::style_slots()
{
    return *slots_;
}

bool AppStyleHost::check_auto_start_status()
{
    return AutoStartSetting().check_auto_start_status();
}

bool AppStyleHost::on_auto_start_toggled(bool checked)
{
    const bool done = window_.on_auto_start_toggled(checked);
    // The menu's check mark follows the dialog's box.
    if (done && window_.auto_start_action_)
        window_.auto_start_action_->setChecked(checked);
    return done;
}

bool AppStyleHost::set_reminder_music(const QString& path)
{
    return reminders_.sound().set_reminder_music(path);
}

bool AppStyleHost::play_reminder_sound()
{
    ReminderSoundPlayer& sound = reminders_.sound();
    const bool rang = sound.play_reminder_sound();
    // The attention sound alone is over as soon as it is issued: the test
    // control hears of its end as of a file's.
    if (rang && sound.last_ring_was_beep())
        QMetaObject::invokeMethod(&reminders_.sound_watch(), &ReminderSoundWatch::sound_ended, Qt::QueuedConnection);
    return rang;
}

void AppStyleHost::stop_reminder_sound()
{
    reminders_.sound().stop_reminder_sound();
}

void AppStyleHost::watch_reminder_sound(QObject* context, std::function<void()> ended,
                                        std::function<void()> no_output)
{
    ReminderSoundWatch* watch = &reminders_.sound_watch();
    QObject::connect(watch, &ReminderSoundWatch::sound_ended, context, std::move(ended));
    QObject::connect(watch, &ReminderSoundWatch::no_audio_output, context, std::move(no_output));
}

void AppStyleHost::clear_reminder_player_source()
{
    reminders_.clear_reminder_player_source();
}

void AppStyleHost::show_preview_popup()
{
    reminders_.popup().show_preview_popup();
}

bool AppStyleHost::set_app_icon(const QString& path)
{
    return window_.set_app_icon(path);
}

CloudSyncPort& AppStyleHost::cloud_sync()
{
    return *cloud_sync_;
}

} // namespace brindle
