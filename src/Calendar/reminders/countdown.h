#pragma once
// The status-bar countdown: hours and minutes from two selectors, the
// remaining time as HH:MM:SS, and at zero the attention sound, "时间到！" and
// a notification pop-up. Ticks follow the timer, one second each.
#include "Calendar/reminders/exclamation_beep.h"

#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace brindle {

struct CountdownWidgets {
    QComboBox* hour_combo = nullptr;   // "00" … "99", index = hours
    QComboBox* minute_combo = nullptr; // filled by update_minute_combo
    QPushButton* start_btn = nullptr;
    QLabel* remain_label = nullptr;
};

class Countdown {
public:
    using Notify = std::function<void(const QString& message)>;

    // `timer` is the tick source; its timeout must be connected to
    // update_countdown by the owner. `parent` hosts the information box.
    Countdown(CountdownWidgets widgets, QTimer* timer, Notify notify, BeepFunction beep = exclamation_beep,
              QWidget* parent = nullptr);

    void update_minute_combo();
    void start_countdown();
    void update_countdown();
    void update_countdown_display();

    // What the countdown holds at this moment, for onlookers.
    struct State {
        int remaining_seconds = 0;
        bool running = false;
    };
    State state() const { return {.remaining_seconds = countdown_remaining_seconds_, .running = countdown_running_}; }

private:
    void set_selectors_enabled(bool enabled);

    int countdown_remaining_seconds_ = 0;
    bool countdown_running_ = false;

    CountdownWidgets w_;
    QTimer* timer_;
    Notify notify_;
    BeepFunction beep_;
    QWidget* parent_;
};

} // namespace brindle
