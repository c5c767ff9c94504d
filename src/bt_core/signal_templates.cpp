#include "bt_core/signal_templates.h"

#include <cmath>
#include <utility>

#include "bt_core/classic_indicators.h"

namespace brindle::bt {

namespace {

struct TemplateInputs {
    const std::string& indicator;
    const Series& close;
    const Series& high;
    const Series& low;
    double n1;
    double n2;
    double level;
};

// p(N, d): the whole part of N when N >= 2, else the default.
int template_period(double n, int fallback)
{
    return n != 0 && n >= 2 ? static_cast<int>(std::trunc(n)) : fallback;
}

Series template_ma(const Series& v, double m)
{
    return _sma_series(v, std::max(2, static_cast<int>(std::trunc(m))));
}

Series level_series(const TemplateInputs& in)
{
    const std::string& name = in.indicator;
    if (name == "RSI")
        return rsi(in.close, template_period(in.n1, 14));
    if (name == "KDJ")
        return kdj(in.close, in.high, in.low, 9).k;
    if (name == "WR")
        return wr(in.high, in.low, in.close, template_period(in.n1, 14));
    if (name == "CCI")
        return cci(in.high, in.low, in.close, template_period(in.n1, 14));
    if (name == "BIAS")
        return bias(in.close, template_period(in.n1, 6));
    return bias(in.close, template_period(in.n2, 20));
}

std::pair<Series, Series> cross_pair(const TemplateInputs& in)
{
    const std::string& name = in.indicator;
    if (name == "MACD") {
        MacdLines m = macd(in.close);
        return {std::move(m.dif), std::move(m.dea)};
    }
    if (name == "KDJ") {
        Series k = kdj(in.close, in.high, in.low).k;
        Series slow = template_ma(k, in.n2);
        return {std::move(k), std::move(slow)};
    }
    if (name == "BOLL" || name == "BBI")
        return {template_ma(in.close, in.n1), bbi(in.close)};
    return {template_ma(in.close, in.n1), template_ma(in.close, in.n2)};
}

bool contains(const std::string& text, const char* keyword)
{
    return text.find(keyword) != std::string::npos;
}

Signals apply_template(const TemplateInputs& in, const Series& v, const std::string& tpl)
{
    const std::size_t n = in.close.size();
    Signals out(n, 0);
    const double level = in.level;
    const auto each = [&](auto test) {
        for (std::size_t i = 1; i < n; ++i)
            if (test(i))
                out[i] = 1;
    };
    if (contains(tpl, "上穿") && contains(tpl, "水平线")) {
        each([&](std::size_t i) { return v[i - 1] <= level && v[i] > level; });
    } else if (contains(tpl, "下穿") && contains(tpl, "水平线")) {
        each([&](std::size_t i) { return v[i - 1] >= level && v[i] < level; });
    } else if (contains(tpl, "触及下轨") || contains(tpl, "下轨反弹") || contains(tpl, "超卖回升")) {
        each([&](std::size_t i) { return v[i - 1] <= level && v[i] > v[i - 1]; });
    } else if (contains(tpl, "触及上轨") || contains(tpl, "上轨回落") || contains(tpl, "超买回落")) {
        each([&](std::size_t i) { return v[i - 1] >= level && v[i] < v[i - 1]; });
    } else {
        const bool up_long = contains(tpl, "上穿") && contains(tpl, "长周期");
        const bool down_long = contains(tpl, "下穿") && contains(tpl, "长周期");
        const bool golden = contains(tpl, "金叉");
        const bool dead = contains(tpl, "死叉");
        if (!up_long && !down_long && !golden && !dead)
            return out;
        // Named, not bound: clang 14, which the lint parses with, cannot
        // capture a structured binding in a lambda.
        const auto pair = cross_pair(in);
        const auto& f = pair.first;
        const auto& s = pair.second;
        if (up_long || (!down_long && golden))
            each([&](std::size_t i) { return f[i - 1] <= s[i - 1] && f[i] > s[i]; });
        else
            each([&](std::size_t i) { return f[i - 1] >= s[i - 1] && f[i] < s[i]; });
    }
    return out;
}

} // namespace

SignalLists indicator_signals_cond(const std::string& indicator, const Series& close, const Series& high,
                                   const Series& low, const std::string& buy_tpl, const std::string& sell_tpl,
                                   double n1, double n2, double level)
{
    if (buy_tpl.empty() && sell_tpl.empty())
        return compute_indicator(indicator, close, high, low);
    const TemplateInputs in{indicator, close, high, low, n1, n2, level};
    // Computed before either template is looked at, as a failing indicator
    // must fail the whole call.
    const Series v = level_series(in);
    SignalLists out;
    if (buy_tpl.empty() || contains(buy_tpl, "默认"))
        out.buy = compute_indicator(indicator, close, high, low).buy;
    else
        out.buy = apply_template(in, v, buy_tpl);
    if (sell_tpl.empty() || contains(sell_tpl, "默认"))
        out.sell = compute_indicator(indicator, close, high, low).sell;
    else
        out.sell = apply_template(in, v, sell_tpl);
    return out;
}

} // namespace brindle::bt
