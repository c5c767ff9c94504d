#include "Calendar/app/app_reminder_services.h"

#include "Calendar/app/deferred_media_player.h"
#include "Calendar/reminders/reminder_checker.h"
#include "Calendar/reminders/reminder_media_port.h"
#include "Calendar/reminders/reminder_popup.h"
#include "Calendar/reminders/reminder_sound_player.h"
#include "Calendar/reminders/reminder_sound_watch.h"
#include "Calendar/reminders/status_clock.h"

#include <QUrl>

namespace brindle {

AppReminderServices::AppReminderServices(ReminderServicesHost& host) : host_(host)
{
    ReminderServicesHost* h = &host;
    media_ = std::make_unique<QueuedPlayerPort>([h] { return h->reminder_player(); }, [h] { return h->media_thread(); },
                                                [h] { return h->media_pending(); }, [h] { h->start_media(); });
    sound_ = std::make_unique<ReminderSoundPlayer>(host.config(), *media_);
    watch_ = std::make_unique<ReminderSoundWatch>();
    popup_ = std::make_unique<ReminderPopup>(host.config(), *sound_, [h] { return h->main_window(); });
    ReminderPopup* popup = popup_.get();
    checker_ = new ReminderChecker(
        host.reminder_store(), host.task_store(),
        [popup](const QString& message) { popup->show_bottom_right_message(message); }, system_local_now,
        host.main_window());
    clock_ = std::make_unique<StatusClock>(
        [h](double ms, std::function<void()> fn, const QString& key) { h->_defer(ms, std::move(fn), key); },
        [h] { return h->clock_label(); });
}

AppReminderServices::~AppReminderServices() = default;

void AppReminderServices::start_reminder_checker()
{
    checker_->start_reminder_checker();
}

void AppReminderServices::update_clock()
{
    clock_->update_clock();
}

void AppReminderServices::check_reminders_on_startup()
{
    checker_->check_reminders_on_startup();
}

void AppReminderServices::update_countdown()
{
    host_.tick_countdown();
}

void AppReminderServices::stop_reminder_sound()
{
    sound_->stop_reminder_sound();
}

void AppReminderServices::media_ready()
{
    media_->deliver_pending();
}

void AppReminderServices::show_bottom_right_message(const QString& message)
{
    popup_->show_bottom_right_message(message);
}

void AppReminderServices::clear_reminder_player_source()
{
    media_->_media_set_source(QUrl());
}

} // namespace brindle
