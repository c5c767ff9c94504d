#pragma once
// Feature ports that record every call the main window makes, in one shared
// log, so tests can check the order of construction and shutdown.
#include "Calendar/app/feature_ports.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace brindle::test {

struct CallLog {
    QStringList calls;
    bool modules_present = true; // timetable, backtest, cloud
    bool timetable_running = false;
    bool holiday_update_throws = false;
    QString throw_in; // a call that fails with an exception
    std::vector<StoppableWorker> market_workers;
    std::optional<StoppableWorker> chart_worker;
    // Called by every port that waits for a worker, with the call's name and
    // its bound in ms: a test's workers that never end spend the whole bound.
    std::function<void(const QString& call, int ms)> on_wait;

    void record(const QString& call);
    void waited(const QString& call, int ms) const
    {
        if (on_wait)
            on_wait(call, ms);
    }
};

// Every port recording into `log` (which must outlive the features).
AppFeatures recording_features(std::shared_ptr<CallLog> log);

} // namespace brindle::test
