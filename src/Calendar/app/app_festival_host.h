#pragma once
// The main window as the festival and holiday dialogs see it, and the
// dialogs' entries ("节日管理", the holiday update settings).
#include "Calendar/festivals/festival_host.h"

#include <memory>

namespace brindle {

class CalendarGridPort;
class DataSetSync;
class DeferQueue;
class FestivalDialogs;

class AppFestivalHost final : public FestivalHost {
public:
    // The dialogs' parent window, the grid they redraw, the window's deferral
    // queue and data-set sync, its festival store and its current holiday
    // manager (the window may replace it).
    AppFestivalHost(QWidget& window, CalendarGridPort& grid, DeferQueue& queue, DataSetSync& sync,
                    CustomFestivalManager& festivals, std::function<std::shared_ptr<HolidayManager>()> holidays);
    ~AppFestivalHost() override;

    QWidget* main_window() override;
    CustomFestivalManager& festival_manager() override;
    std::shared_ptr<HolidayManager> holiday_manager() override;
    void refresh_calendar() override;
    bool defer(int ms, std::function<void()> fn, const QString& key) override;
    void cloud_sync(const QString& mode, const QString& module, const QStringList& files,
                    std::function<void()> reload_fn, std::function<void()> refresh_ui) override;

    FestivalDialogs& dialogs() { return *dialogs_; }

private:
    QWidget& window_;
    CalendarGridPort& grid_;
    DeferQueue& queue_;
    DataSetSync& sync_;
    CustomFestivalManager& festivals_;
    std::function<std::shared_ptr<HolidayManager>()> holidays_;
    FestivalDialogs* dialogs_ = nullptr; // owned by the window
};

} // namespace brindle
