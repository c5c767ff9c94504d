#include "Calendar/app/app_style_host.h"

#include "Calendar/app/app_file_search_port.h"
#include "Calendar/app/app_reminder_services.h"
#include "Calendar/backtest/bt_page.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/core/config.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/tool_page_slot.h"
#include "Calendar/core/widgets/tool_page_style.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/reminders/appearance_hooks.h"
#include "Calendar/reminders/auto_start_setting.h"
#include "Calendar/reminders/reminder_popup.h"
#include "Calendar/reminders/reminder_sound_player.h"
#include "Calendar/reminders/reminder_sound_watch.h"
#include "Calendar/reminders/style_change_handlers.h"
#include "file_extract/ui/file_manage_page.h"
#include "market/market_page_files.h"
#include "market/ui/market_page.h"
#include "uiset/cloud_sync_port.h"
#include "uiset/ui_set.h"
#include "uiset/window_style_slots_for.h"

#include <QAction>

namespace brindle {

AppStyleHost::AppStyleHost(StyleWindowHost& window, AppFeatures& features, AppReminderServices& reminders)
    : window_(window), features_(features), reminders_(reminders)
{
    ui_set_ = std::make_unique<UiSet>(*this);
    handlers_ = std::make_unique<StyleChangeHandlers>(window.config(), appearance_hooks());
    slots_ = std::make_unique<WindowStyleSlotsFor<StyleChangeHandlers>>(*handlers_);
    StyleWindowHost* w = &window;
    cloud_sync_ = std::make_unique<ForwardingCloudSync>(
        [w](const QString& mode, const QString& module, const QStringList& files, std::function<void()> reload_fn) {
            w->_cloud_sync(mode, module, files, std::move(reload_fn), {}, nullptr, true);
        });
}

AppStyleHost::~AppStyleHost() = default;

AppearanceHooks AppStyleHost::appearance_hooks()
{
    StyleWindowHost* w = &window_;
    AppFeatures* f = &features_;
    UiSet* ui = ui_set_.get();
    // A new window ground restyles everything under it: in turns of their
    // own, the hidden tool pages set aside.
    return AppearanceHooks{
        [f] { f->styles->apply_styles(); },
        [ui] { ui->restyle(kRestyleGround); },
        [f] { f->grid->refresh_calendar(); },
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
    return window_.main_window();
}

Config& AppStyleHost::host_config()
{
    return window_.config();
}

WindowConfig& AppStyleHost::host_window_config()
{
    return window_.window_config();
}

MainWindowWidgets AppStyleHost::main_widgets()
{
    return window_.style_widgets();
}

ToolsFrameWidgets AppStyleHost::tools_frame()
{
    return ToolsFrameWidgets{window_.tools_tab_buttons(), window_.tools_left_toggle(), window_.tools_stack()};
}

void AppStyleHost::restyle_tool_pages(const ToolPageStyle& style)
{
    // Each page restyles its own widgets, wherever they are; pages not
    // built yet take the style when they are placed. One page's failure
    // leaves the others restyled.
    const auto guarded = [](const char* page, const std::function<void()>& restyle) {
        try {
            restyle();
        } catch (...) {
            _log_exc(QStringLiteral("restyle_tool_pages:%1").arg(QLatin1String(page)));
        }
    };
    if (auto* page = qobject_cast<FileManagePage*>(window_._tool_page(kFileManageSlot)))
        guarded("file_manage", [&] { page->restyle(style); });
    if (auto* port = dynamic_cast<AppFileSearchPort*>(features_.file_search.get()))
        guarded("file_search", [&] { port->feature().restyle(style); });
    if (auto* market = qobject_cast<MarketPage*>(window_._tool_page(kMarketSlot)))
        guarded("market", [&] { market->restyle(style); });
    if (auto* bt = qobject_cast<BacktestPage*>(window_._tool_page(kBacktestSlot)))
        guarded("backtest", [&] { bt->restyle(style); });
}

QList<int> AppStyleHost::hidden_tool_pages()
{
    return window_.hidden_tool_pages();
}

bool AppStyleHost::set_tool_page_aside_step(int index)
{
    return window_.set_tool_page_aside_step(index);
}

bool AppStyleHost::put_tool_page_back_step(int index)
{
    return window_.put_tool_page_back_step(index);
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
    return window_.is_closing();
}

bool AppStyleHost::in_startup() const
{
    return window_.in_startup();
}

void AppStyleHost::refresh_calendar()
{
    features_.grid->refresh_calendar();
}

void AppStyleHost::update_window_background()
{
    features_.grid->update_window_background();
}

void AppStyleHost::update_lock_button()
{
    features_.grid->update_lock_button();
}

void AppStyleHost::update_maximize_button()
{
    window_.update_maximize_button();
}

void AppStyleHost::_update_login_button()
{
    window_._update_login_button();
}

QColor AppStyleHost::tools_page_text_color() const
{
    return ui_set_->_tools_page_text_color();
}

Json AppStyleHost::market_settings()
{
    if (auto* page = qobject_cast<MarketPage*>(window_._tool_page(kMarketSlot)))
        return page->settings();
    // The page is not built before it is first shown: its stored settings.
    return MarketPageFiles(data_dir()).load_settings();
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
    if (done)
        window_.set_auto_start_mark(checked);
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

void AppStyleHost::watch_reminder_sound(QObject* context, std::function<void()> ended, std::function<void()> no_output,
                                        std::function<void(const QString&)> failed)
{
    ReminderSoundWatch* watch = &reminders_.sound_watch();
    QObject::connect(watch, &ReminderSoundWatch::sound_ended, context, std::move(ended));
    QObject::connect(watch, &ReminderSoundWatch::no_audio_output, context, std::move(no_output));
    QObject::connect(watch, &ReminderSoundWatch::sound_failed, context, std::move(failed));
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
