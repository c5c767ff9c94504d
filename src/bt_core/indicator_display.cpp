#include "bt_core/indicator_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "bt_core/classic_indicators.h"
#include "bt_core/engine_tables.h"

namespace brindle::bt {

namespace {

int display_period(std::optional<double> value, int fallback)
{
    double v = value.value_or(fallback);
    if (v == 0)
        v = fallback;
    if (!std::isfinite(v))
        throw std::invalid_argument("indicator period is not a finite number");
    const int whole = static_cast<int>(std::trunc(std::clamp(v, -1.0e9, 1.0e9)));
    return whole < 1 ? fallback : whole;
}

int bounded(int n, int fallback)
{
    return n >= 2 && n <= 250 ? n : fallback;
}

DisplayCurve display_line(const char* name, Series values)
{
    return {name, std::move(values),
            std::string(table_lookup(_IND_LINE_COLORS, std::string_view(name), std::string_view("#1976d2")))};
}

std::string display_format(const char* format, int a, int b = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

std::optional<IndicatorDisplaySeries> indicator_display_series(const std::string& indicator, const Series& close,
                                                               const Series& high, const Series& low,
                                                               std::optional<double> n1_value,
                                                               std::optional<double> n2_value,
                                                               std::optional<double> level_value)
{
    if (close.empty())
        return std::nullopt;
    const int n1 = display_period(n1_value, 5);
    const int n2 = display_period(n2_value, 20);
    const double lv = level_value.value_or(30.0);
    const ReferenceLine level{lv, "#e0e0e0", "L"};
    const ReferenceLine mirrored{100.0 - lv, "#e0e0e0", "100-L"};
    const ReferenceLine negative{-lv, "#e0e0e0", "-L"};
    const ReferenceLine zero{0.0, "#cccccc", "0"};

    IndicatorDisplaySeries out;
    if (indicator == "MACD") {
        const bool own = n1 >= 2 && n1 < n2;
        const int s = own ? n1 : 12;
        const int l = own ? n2 : 26;
        MacdLines m = macd(close, s, l, 9);
        out.label = display_format("MACD(%d,%d,9)", s, l);
        out.sub = {display_line("DIF", std::move(m.dif)), display_line("DEA", std::move(m.dea))};
        out.hist = std::move(m.hist);
        out.refs = {zero};
    } else if (indicator == "KDJ") {
        KdjLines k = kdj(close, high, low, 9, 3, 3);
        out.label = "KDJ(9,3,3)";
        out.sub = {display_line("K", std::move(k.k)), display_line("D", std::move(k.d)),
                   display_line("J", std::move(k.j))};
        out.refs = {level, mirrored};
    } else if (indicator == "RSI") {
        const int p = bounded(n1, 14);
        out.label = display_format("RSI(%d)", p);
        out.sub = {display_line("RSI", rsi(close, p))};
        out.refs = {level, mirrored};
    } else if (indicator == "BOLL") {
        const int p = bounded(n2, 20);
        BollLines b = boll(close, p, 2);
        out.label = display_format("BOLL(%d,2)", p);
        out.overlay = {display_line("UP", std::move(b.up)), display_line("MID", std::move(b.mid)),
                       display_line("DN", std::move(b.lo))};
    } else if (indicator == "WR") {
        const int p = bounded(n1, 14);
        out.label = display_format("WR(%d)", p);
        out.sub = {display_line("WR", wr(high, low, close, p))};
        out.refs = {level, mirrored};
    } else if (indicator == "CCI") {
        const int p = bounded(n1, 14);
        out.label = display_format("CCI(%d)", p);
        out.sub = {display_line("CCI", cci(high, low, close, p))};
        out.refs = {level, negative, zero};
    } else if (indicator == "BIAS") {
        const int p = bounded(n1, 6);
        out.label = display_format("BIAS(%d)", p);
        out.sub = {display_line("BIAS", bias(close, p))};
        out.refs = {zero};
    } else if (indicator == "BBI") {
        out.label = "BBI(3,6,12,24)";
        out.overlay = {display_line("BBI", bbi(close))};
    } else {
        const int a = n1 >= 2 ? n1 : 5;
        const int b = n2 >= 2 ? n2 : 20;
        out.label = display_format("MA(%d,%d)", a, b);
        out.overlay = {display_line("MA1", _sma_series(close, a)), display_line("MA2", _sma_series(close, b))};
    }
    return out;
}

nlohmann::ordered_json display_to_json(const IndicatorDisplaySeries& display)
{
    using Json = nlohmann::ordered_json;
    const auto curves = [](const std::vector<DisplayCurve>& list) {
        Json out = Json::array();
        for (const DisplayCurve& curve : list)
            out.push_back(Json::array({curve.name, curve.values, curve.color}));
        return out;
    };
    Json refs = Json::array();
    for (const ReferenceLine& line : display.refs)
        refs.push_back(Json::array({line.value, line.color, line.label}));
    Json out = Json::object();
    out["label"] = display.label;
    out["overlay"] = curves(display.overlay);
    out["sub"] = curves(display.sub);
    out["hist"] = display.hist;
    out["refs"] = refs;
    return out;
}

} // namespace brindle::bt
