#include "Calendar/app/app_festival_host.h"

#include "Calendar/app/app_task_windows.h"
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/data_set_sync.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/festivals/festival_dialogs.h"

namespace brindle {

AppFestivalHost::AppFestivalHost(BrindleCalendarApp& window, CustomFestivalManager& festivals,
                                 std::function<std::shared_ptr<HolidayManager>()> holidays)
    : window_(window), festivals_(festivals), holidays_(std::move(holidays)),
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
    window_.features().grid->refresh_calendar();
}

bool AppFestivalHost::defer(int ms, std::function<void()> fn, const QString& key)
{
    window_._defer(ms, std::move(fn), key);
    return window_.defer_queue().contains(key);
}

void AppFestivalHost::cloud_sync(const QString& mode, const QString& module, const QStringList& files,
                                 std::function<void()> reload_fn, std::function<void()> refresh_ui)
{
    // The same encrypted sync as the task and reminder windows.
    window_.task_windows().sync()._cloud_sync(mode, module, files, std::move(reload_fn), std::move(refresh_ui));
}

} // namespace brindle
