#pragma once
// The window's reminder services: the sound on the media thread, the
// notification pop-ups, the ten-second reminder check, the status-bar clock
// and the countdown tick. Fills the window's reminder port.
#include "Calendar/app/feature_ports.h"
#include "Calendar/app/reminder_services_host.h"

#include <memory>

namespace brindle {

class QueuedPlayerPort;
class ReminderChecker;
class ReminderPopup;
class ReminderSoundPlayer;
class ReminderSoundWatch;
class StatusClock;

class AppReminderServices final : public ReminderPort {
public:
    explicit AppReminderServices(ReminderServicesHost& host);
    ~AppReminderServices() override;

    void start_reminder_checker() override;
    void update_clock() override;
    void check_reminders_on_startup() override;
    void update_countdown() override;
    void stop_reminder_sound() override;
    void show_bottom_right_message(const QString& message) override;

    ReminderSoundPlayer& sound() { return *sound_; }
    ReminderPopup& popup() { return *popup_; }
    ReminderChecker& checker() { return *checker_; }
    ReminderSoundWatch& sound_watch() { return *watch_; }
    // Drops the reminder player's source.
    void clear_reminder_player_source();
    // The media thread and its players are up: sounds asked for before go out.
    void media_ready();

private:
    ReminderServicesHost& host_;
    std::unique_ptr<QueuedPlayerPort> media_;
    std::unique_ptr<ReminderSoundPlayer> sound_;
    std::unique_ptr<ReminderSoundWatch> watch_;
    std::unique_ptr<ReminderPopup> popup_;
    std::unique_ptr<StatusClock> clock_;
    ReminderChecker* checker_ = nullptr; // owned by the window
};

} // namespace brindle
