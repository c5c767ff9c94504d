#pragma once
// Feature ports that record every call the main window makes, in one shared
// log, so tests can check the order of construction and shutdown.
#include "Calendar/app/feature_ports.h"

#include <QStringList>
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

    void record(const QString& call);
};

// Every port recording into `log` (which must outlive the features).
AppFeatures recording_features(std::shared_ptr<CallLog> log);

} // namespace brindle::test
