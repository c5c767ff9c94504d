#include "bt_core/indicator_backtest.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "bt_core/indicator_display.h"
#include "bt_core/parallel_fetch.h"
#include "bt_core/request_values.h"
#include "bt_core/source_values.h"
#include "bt_core/stock_codes.h"
#include "bt_core/strategy_finalisation.h"

namespace brindle::bt {

namespace {

using Json = nlohmann::ordered_json;

Json trades_json(const std::vector<IndicatorTrade>& trades)
{
    Json out = Json::array();
    for (const IndicatorTrade& t : trades)
        out.push_back(Json::array({t.index, t.date, t.side, t.price, t.shares, t.amount, t.fee}));
    return out;
}

Json bars_json(const BarList& bars)
{
    Json out = Json::array();
    for (const BarRecord& bar : bars)
        out.push_back(bar_to_json(bar));
    return out;
}

} // namespace

Json run_indicator(BarClient& client, const Json& config, const ProgressCallback& progress_cb,
                   const std::function<bool()>& should_stop)
{
    const std::vector<std::string> codes = parse_codes(request_text(config, "codes"));
    if (codes.empty())
        return Json{{"type", "indicator"}, {"error", "请至少输入一个股票代码"}};
    const double capital = request_number(config, "capital", 1000000);
    const double fee = request_number(config, "fee", 0.001);
    IndicatorTradeRequest trade;
    trade.indicator = request_text(config, "indicator", "MACD");
    const std::string start = request_text(config, "start");
    const std::string end = request_text(config, "end");
    const auto stop = config.find("stop_loss");
    if (stop != config.end() && !loosely_empty(*stop)) {
        trade.stop_loss = finite_number(*stop);
        if (!trade.stop_loss)
            throw BacktestRequestError("回测参数无效：stop_loss 不是有效数字");
    }
    trade.fee = fee;
    trade.buy_tpl = request_text(config, "buy_cond");
    trade.sell_tpl = request_text(config, "sell_cond");
    trade.n1 = soft_request_number(config, "n1", 5.0);
    trade.n2 = soft_request_number(config, "n2", 20.0);
    trade.level = soft_request_number(config, "level", 30.0);

    if (progress_cb)
        progress_cb(0.1, "获取行情…");
    const CodeBars fetched = _all_strategy_bars(client, codes, "1d", start, end);
    const double share = capital / static_cast<double>(codes.size());

    Json per_stock = Json::array();
    std::vector<CodeEquity> curves;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const SharedBars bars = bars_of(fetched, codes[i]);
        if (!bars || bars->empty())
            continue;
        const IndicatorCodeResult r = _indicator_trade(bars, share, trade);
        Json record = Json::object();
        const Json bar_list = bars_json(*bars);
        record["bars"] = bar_list;
        record["dates"] = r.dates;
        record["closes"] = r.closes;
        record["trades"] = trades_json(r.trades);
        record["equity"] = r.equity;
        record["signals"] = r.buy_signals;
        record["sell_signals"] = r.sell_signals;
        record["code"] = codes[i];
        record["chart_bars"] = bar_list;
        try {
            Series highs, lows;
            for (const BarRecord& bar : *bars) {
                highs.push_back(bar.high.value_or(bar.close));
                lows.push_back(bar.low.value_or(bar.close));
            }
            const auto display =
                indicator_display_series(trade.indicator, r.closes, highs, lows, trade.n1, trade.n2, trade.level);
            record["ind_display"] = display ? display_to_json(*display) : Json();
        } catch (const std::exception&) {
            record["ind_display"] = nullptr;
        }
        record["no_minute"] = true;
        per_stock.push_back(record);
        curves.push_back({codes[i], r.dates, r.equity, r.trades});

        if (progress_cb) {
            char text[64];
            std::snprintf(text, sizeof text, "指标回测 %zu/%zu", i + 1, codes.size());
            progress_cb(0.2 + 0.7 * static_cast<double>(i + 1) / static_cast<double>(codes.size()), text);
        }
        if (should_stop && should_stop())
            return Json{{"type", "indicator"}, {"stopped", true}, {"codes", codes}};
    }

    Json params = Json::object();
    params["label"] = trade.indicator;
    params["indicator"] = trade.indicator;
    // Codes before their first bar count as the share they were given,
    // whatever number of codes found bars.
    Json record = _finalize_strategy(params, per_stock, curves, share);
    record["type"] = "indicator";
    record["codes"] = codes;
    return record;
}

} // namespace brindle::bt
