#pragma once
// One backtest run off the GUI thread: calls the engine with a progress
// callback and a stop check, then reports by exactly one of `done` and
// `error`. Every signal carries the run's number so the page can drop what
// an older run still sends. Runs share one data client: a run holds the
// client gate for its whole body, so a run started while a stopped one is
// still running out waits for it here, on its own thread, never on the GUI.
// Start it with start_thread only; it is never terminated.
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Calendar/backtest/bt_compact_strategies.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/json_io.h"
#include "bt_core/backtest_result.h"
#include "bt_core/bar_record.h"
#include "bt_core/grid_records.h"
#include "bt_core/indicator_backtest.h"

namespace brindle {

namespace bt {
class BarClient;
}

// Set by the GUI thread, read by the engine; one per run, never cleared.
class BtStopFlag {
public:
    void set() { set_.store(true); }
    bool is_set() const { return set_.load(); }

private:
    std::atomic<bool> set_{false};
};

// The bars of a run that reach the page as compact series instead of JSON:
// each code's chart bars (one list for every strategy), and the minute bars
// of the top-ranked strategy, which the page draws first and then releases.
struct BtRunSeries {
    std::map<std::string, bt::SharedBars> chart_bars;
    std::map<std::string, bt::SharedBars> minute_bars;
};

// A finished run's payload: the engine's result, or {"stopped": true}, and
// the series its per-code records leave out (null when they carry bars).
// With `strategies` set, the result's "strategies" holds only each
// strategy's rank figures (BtCompactStrategies::rank_records).
struct BtRunPayload {
    BtRunPayload() = default;
    BtRunPayload(Json result) : value_(std::make_shared<Json>(std::move(result))) { }
    std::shared_ptr<Json> value_;
    std::shared_ptr<BtRunSeries> series_;
    std::shared_ptr<const BtCompactStrategies> strategies_;
};

// The engine's entry as the worker calls it; throws what the engine throws.
using BtEngineCall =
    std::function<BtRunPayload(const Json& config, bt::BarClient* client, const bt::ProgressCallback& progress,
                               const std::function<bool()>& should_stop)>;

// An engine result as the page takes it: bars as series, a grid run's
// strategies packed.
BtRunPayload bt_payload_of(bt::BacktestResult result);

// The real engine: run_backtest, its result as the page reads it.
BtEngineCall bt_engine_call();

// The status text of an engine failure: the engine's own Chinese message,
// else a Chinese notice (the English details are logged to crash.log).
QString bt_failure_text(std::exception_ptr error);

class BtWorker : public GuardedThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BtWorker)
public:
    // `prepare` runs on the worker thread once the gate is held, before the
    // engine (the client's data source and statistics for this run).
    BtWorker(int run_no, Json config, std::shared_ptr<bt::BarClient> client, std::shared_ptr<BtStopFlag> stop_event,
             std::shared_ptr<std::mutex> client_gate, BtEngineCall engine, std::function<void()> prepare = {},
             QObject* parent = nullptr);

    int run_no() const { return run_no_; }
    const std::shared_ptr<BtStopFlag>& stop_event() const { return stop_event_; }

signals:
    void progress(int run_no, double pct, const QString& msg);
    void done(int run_no, const BtRunPayload& payload);
    void error(int run_no, const QString& msg);

protected:
    void work() override;

private:
    const int run_no_;
    const Json config_;
    const std::shared_ptr<bt::BarClient> client_;
    const std::shared_ptr<BtStopFlag> stop_event_;
    const std::shared_ptr<std::mutex> client_gate_;
    const BtEngineCall engine_;
    const std::function<void()> prepare_;
};

} // namespace brindle

Q_DECLARE_METATYPE(brindle::BtRunPayload)
