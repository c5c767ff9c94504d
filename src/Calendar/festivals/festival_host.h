#pragma once
// What the festival and holiday dialogs need of the main window. The window
// implements it; tests use a recording fake.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace brindle {

class CustomFestivalManager;
class HolidayManager;

class FestivalHost {
public:
    virtual ~FestivalHost() = default;

    // Parent of the dialogs, and of everything once a caller's window is gone.
    virtual QWidget* main_window() = 0;
    virtual CustomFestivalManager& festival_manager() = 0;
    // Shared, because a hand-started update may still run when the window goes.
    virtual std::shared_ptr<HolidayManager> holiday_manager() = 0;
    virtual void refresh_calendar() = 0;
    // Files `fn` on the window's deferral queue under `key` after `ms`; true
    // when the request is pending there, false when the queue refused it
    // (the window is closing).
    virtual bool defer(int ms, std::function<void()> fn, const QString& key) = 0;
    // The encrypted cloud transfer of one data set ("upload" or "download").
    virtual void cloud_sync(const QString& mode, const QString& module, const QStringList& files,
                            std::function<void()> reload_fn, std::function<void()> refresh_ui) = 0;
};

} // namespace brindle
