#include "Calendar/backtest/bt_worker.h"

#include <nlohmann/json.hpp>

#include <cxxabi.h>

#include <exception>
#include <new>

#include "Calendar/backtest/bt_result_views.h"
#include "Calendar/core/crash_log.h"
#include "bt_core/backtest_entry.h"
#include "bt_core/backtest_result.h"

namespace brindle {

namespace {

// The engine's internal texts are English; the user gets a Chinese one and
// the details go to crash.log.
QString bt_internal_failure_text(std::exception_ptr error)
{
    _log_exc(QStringLiteral("BtWorker.run"), error);
    return QStringLiteral("回测引擎内部错误（详情已记入 crash.log）");
}

} // namespace

QString bt_failure_text(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("内存不足，请减少代码数量或缩短回测区间");
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        for (const QChar c : text)
            if (c.unicode() >= 0x2E80)
                return text;
        return bt_internal_failure_text(error);
    } catch (...) {
        return bt_internal_failure_text(error);
    }
}

BtRunPayload bt_payload_of(bt::BacktestResult result)
{
    // Bars as JSON would take gigabytes over a long window: they travel
    // as the engine holds them. Only the top-ranked strategy, which the
    // views draw first, hands over its minute bars; the minute popup
    // fetches the others' on demand.
    auto series = std::make_shared<BtRunSeries>();
    const std::vector<bt::GridStrategy>& strategies = result.strategies();
    for (const bt::GridStrategy& strategy : strategies)
        for (const bt::GridPerStock& stock : strategy.per_stock)
            series->chart_bars.emplace(stock.code, stock.chart_bars);
    if (!strategies.empty())
        for (const bt::GridPerStock& stock : strategies.front().per_stock)
            if (stock.intraday_source)
                series->minute_bars.emplace(stock.code, stock.intraday_source);
    if (strategies.empty()) {
        BtRunPayload payload(result.to_json(/*with_bars=*/false));
        payload.series_ = std::move(series);
        return payload;
    }
    // The strategies stay packed; their minute bars went into the series
    // above (the top one's) or are fetched again on demand.
    std::vector<bt::GridStrategy> packed = result.take_strategies();
    for (bt::GridStrategy& strategy : packed)
        for (bt::GridPerStock& stock : strategy.per_stock)
            stock.intraday_source.reset();
    auto compact = std::make_shared<const BtCompactStrategies>(std::move(packed));
    Json record = result.record();
    record["strategies"] = compact->rank_records();
    BtRunPayload payload(std::move(record));
    payload.series_ = std::move(series);
    payload.strategies_ = std::move(compact);
    return payload;
}

BtEngineCall bt_engine_call()
{
    return [](const Json& config, bt::BarClient* client, const bt::ProgressCallback& progress,
              const std::function<bool()>& should_stop) {
        bt::BacktestResult result = bt::run_backtest(config, client, progress, should_stop);
        if (progress && !result.strategies().empty())
            progress(0.92, "正在整理结果…");
        return bt_payload_of(std::move(result));
    };
}

BtWorker::BtWorker(int run_no, Json config, std::shared_ptr<bt::BarClient> client,
                   std::shared_ptr<BtStopFlag> stop_event, std::shared_ptr<std::mutex> client_gate, BtEngineCall engine,
                   std::function<void()> prepare, QObject* parent)
    : GuardedThread(parent), run_no_(run_no), config_(std::move(config)), client_(std::move(client)),
      stop_event_(std::move(stop_event)), client_gate_(std::move(client_gate)), engine_(std::move(engine)),
      prepare_(std::move(prepare))
{
    qRegisterMetaType<BtRunPayload>();
}

void BtWorker::work()
{
    try {
        emit progress(run_no_, 0.02, QStringLiteral("启动回测…"));
        std::unique_lock<std::mutex> gate;
        if (client_gate_)
            gate = std::unique_lock<std::mutex>(*client_gate_);
        if (stop_event_->is_set()) {
            emit done(run_no_, BtRunPayload(Json{{"stopped", true}}));
            return;
        }
        if (prepare_)
            prepare_();
        const auto on_progress = [this](double pct, const std::string& text) {
            emit progress(run_no_, pct, QString::fromStdString(text));
        };
        const auto should_stop = [flag = stop_event_] { return flag->is_set(); };
        BtRunPayload result = engine_(config_, client_.get(), on_progress, should_stop);
        // A stopped run reports the stop whatever the engine returned.
        if (stop_event_->is_set())
            emit done(run_no_, BtRunPayload(Json{{"stopped", true}}));
        else
            emit done(run_no_, std::move(result));
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        _log_exc(QStringLiteral("BtWorker.run"), failure);
        emit error(run_no_, bt_failure_text(failure));
    }
}

} // namespace brindle

#include "moc_bt_worker.cpp"
