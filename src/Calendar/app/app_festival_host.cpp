#include "Calendar/app/app_festival_host.h"

#include "Calendar/app/data_set_sync.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/app/feature_ports.h"
#include "Calendar/festivals/festival_dialogs.h"

namespace brindle {

AppFestivalHost::AppFestivalHost(QWidget& window, CalendarGridPort& grid, DeferQueue& queue, DataSetSync& sync,
                                 CustomFestivalManager& festivals,
                                 std::function<std::shared_ptr<HolidayManager>()> holidays)
    : window_(window), grid_(grid), queue_(queue), sync_(sync), festivals_(festivals), holidays_(std::move(holidays)),
      dialogs_(new FestivalDialogs(*this, &window))
{
}

AppFestivalHost::~AppFestivalHost() = default;

QWidget* AppFestivalHost::main_window()
{
    return &window_;
}

CustomFestivalManager& AppFestivalHost::festival_manager()
{
    return festivals_;
}

std::shared_ptr<HolidayManager> AppFestivalHost::holiday_manager()
{
    return holidays_();
}

void AppFestivalHost::refresh_calendar()
{
    grid_.refresh_calendar();
}

bool AppFestivalHost::defer(int ms, std::function<void()> fn, const QString& key)
{
    queue_._defer(ms, std::move(fn), key);
    return queue_.contains(key);
}

void AppFestivalHost::cloud_sync(const QString& mode, const QString& module, const QStringList& files,
                                 std::function<void()> reload_fn, std::function<void()> refresh_ui)
{
    // The same encrypted sync as the task and reminder windows.
    sync_._cloud_sync(mode, module, files, std::move(reload_fn), std::move(refresh_ui));
}

} // namespace brindle
