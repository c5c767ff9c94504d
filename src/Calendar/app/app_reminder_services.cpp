#include "Calendar/app/app_reminder_services.h"

#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/deferred_media_player.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/reminders/countdown.h"
#include "Calendar/reminders/reminder_checker.h"
#include "Calendar/reminders/reminder_media_port.h"
#include "Calendar/reminders/reminder_popup.h"
#include "Calendar/reminders/reminder_sound_player.h"
#include "Calendar/reminders/reminder_sound_watch.h"
#include "Calendar/reminders/status_clock.h"

#include <QUrl>

namespace brindle {

AppReminderServices::AppReminderServices(BrindleCalendarApp& window) : window_(window)
{
    BrindleCalendarApp* w = &window;
    media_ = std::make_unique<QueuedPlayerPort>([w]() -> QObject* { return w->player_; },
                                                [w]() -> QThread* { return w->media_thread_; },
                                                [w] { return w->media_pending_; },
                                                [w] { w->_start_media(); });
    sound_ = std::make_unique<ReminderSoundPlayer>(*window.config_, *media_);
    watch_ = std::make_unique<ReminderSoundWatch>();
    popup_ = std::make_unique<ReminderPopup>(*window.config_, *sound_, [w]() -> QWidget* { return w; });
    ReminderPopup* popup = popup_.get();
    checker_ = new ReminderChecker(
        *window.reminder_manager_, *window.task_manager_,
        [popup](const QString& message) { popup->show_bottom_right_message(message); }, system_local_now, w);
    clock_ = std::make_unique<StatusClock>(
        [w](double ms, std::function<void()> fn, const QString& key) { w->_defer(ms, std::move(fn), key); },
        [w] { return w->status_label_; });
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
    if (window_.countdown_)
        window_.countdown_->update_countdown();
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
