// Idle parking: the file-search and market pages stop their background work
// after a minute out of sight and resume when shown again. One resident
// single-shot timer per page key, made during construction.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/tool_page_slot.h"

#include <QTimer>

namespace brindle {

namespace app_parking_detail {

int page_of_key(const QString& key)
{
    if (key == QLatin1String("fs"))
        return kFileSearchSlot;
    if (key == QLatin1String("market"))
        return kMarketSlot;
    return -1;
}

} // namespace app_parking_detail

using namespace app_parking_detail;

QTimer* BrindleCalendarApp::_ensure_park_timer(const QString& key)
{
    if (QTimer* t = ui_.tool_park_timers.value(key))
        return t;
    auto* t = new QTimer(this);
    t->setSingleShot(true);
    connect(t, &QTimer::timeout, this,
            [slot = safe_slot(QStringLiteral("BrindleCalendarApp._tool_park_fire"),
                              [this, key] { _tool_park_fire(key); })]() mutable { slot(); });
    ui_.tool_park_timers.insert(key, t);
    return t;
}

bool BrindleCalendarApp::_tool_page_active(const QString& key) const
{
    if (!tools_mode_)
        return false;
    return tools_cur_page_ == page_of_key(key);
}

void BrindleCalendarApp::_tool_park_schedule(const QString& key)
{
    try {
        _ensure_park_timer(key)->start(tool_park_ms_ > 0 ? tool_park_ms_ : 60000);
    } catch (...) {
        _log_exc(QStringLiteral("tool_park_schedule"));
    }
}

void BrindleCalendarApp::_tool_park_cancel(const QString& key)
{
    if (QTimer* t = ui_.tool_park_timers.value(key))
        t->stop();
}

void BrindleCalendarApp::_tool_park_update()
{
    for (const QString& key : {QStringLiteral("fs"), QStringLiteral("market")}) {
        try {
            if (_tool_page_active(key)) {
                _tool_park_cancel(key);
                if (key == QLatin1String("fs"))
                    features_.file_search->fs_resume();
                else
                    features_.market->market_resume();
            } else {
                _tool_park_schedule(key);
            }
        } catch (...) {
            _log_exc(QStringLiteral("tool_park_update:%1").arg(key));
        }
    }
}

void BrindleCalendarApp::_tool_park_fire(const QString& key)
{
    // A page shown again meanwhile is never parked by a late countdown.
    if (_tool_page_active(key))
        return;
    try {
        if (key == QLatin1String("fs"))
            features_.file_search->fs_park();
        else if (key == QLatin1String("market"))
            features_.market->market_park();
    } catch (...) {
        _log_exc(QStringLiteral("tool_park_fire:%1").arg(key));
    }
}

void BrindleCalendarApp::set_tool_park_delay(int ms)
{
    tool_park_ms_ = ms;
}

} // namespace brindle
