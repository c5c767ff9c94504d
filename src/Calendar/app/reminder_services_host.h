#pragma once
// What the window's reminder services need of it: the settings and stores
// they read, the media thread's reminder player, the deferral queue, the
// status line and the countdown. The window implements it; tests give their
// own.
#include <QString>

#include <functional>

class QLabel;
class QObject;
class QThread;
class QWidget;

namespace brindle {

class Config;
class ReminderManager;
class TaskManager;

class ReminderServicesHost {
public:
    virtual ~ReminderServicesHost() = default;
    // The pop-ups' parent.
    virtual QWidget* main_window() = 0;
    virtual Config& config() = 0;
    virtual ReminderManager& reminder_store() = 0;
    virtual TaskManager& task_store() = 0;
    // The reminder player and the media thread it lives on; null until the
    // media thread has made them (pending until then).
    virtual QObject* reminder_player() = 0;
    virtual QThread* media_thread() = 0;
    virtual bool media_pending() const = 0;
    // Makes the media thread and its players if they do not exist yet.
    virtual void start_media() = 0;
    virtual void _defer(double ms, std::function<void()> fn, const QString& key) = 0;
    // The label the clock writes into; null before the status bar exists.
    virtual QLabel* clock_label() = 0;
    // Advances the status bar's countdown (nothing before it exists).
    virtual void tick_countdown() = 0;
};

} // namespace brindle
