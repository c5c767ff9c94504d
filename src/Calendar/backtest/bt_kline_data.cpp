#include "Calendar/backtest/bt_kline_data.h"

#include <cmath>
#include <unordered_map>

#include "Calendar/backtest/bt_record_values.h"

namespace brindle {

namespace {

std::optional<double> bt_kline_number(const Json& bar, const char* key)
{
    const Json& v = bt_member(bar, key);
    if (v.is_number())
        return v.get<double>();
    return std::nullopt;
}

std::optional<std::int64_t> bt_kline_date(const Json& v)
{
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    if (v.is_number_float() && std::isfinite(v.get<double>()))
        return static_cast<std::int64_t>(v.get<double>());
    if (v.is_string()) {
        bool ok = false;
        const qlonglong d = QString::fromStdString(v.get_ref<const std::string&>()).trimmed().toLongLong(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

std::vector<bt::DisplayCurve> bt_kline_curves(const Json& list)
{
    std::vector<bt::DisplayCurve> out;
    if (!list.is_array())
        return out;
    for (const Json& item : list) {
        if (!item.is_array() || item.size() < 3)
            continue;
        bt::DisplayCurve curve;
        curve.name = bt_value_text(item[0]).toStdString();
        curve.color = bt_value_text(item[2]).toStdString();
        if (item[1].is_array())
            for (const Json& v : item[1])
                curve.values.push_back(v.is_number() ? v.get<double>() : std::nan(""));
        out.push_back(std::move(curve));
    }
    return out;
}

} // namespace

bt::BarList bt_bars_from_json(const Json& bars)
{
    bt::BarList out;
    if (!bars.is_array())
        return out;
    out.reserve(bars.size());
    for (const Json& bar : bars) {
        const std::optional<std::int64_t> date = bt_kline_date(bt_member(bar, "date"));
        const std::optional<double> close = bt_kline_number(bar, "close");
        if (!date || !close)
            continue;
        bt::BarRecord rec;
        rec.date = *date;
        rec.open = bt_kline_number(bar, "open");
        rec.high = bt_kline_number(bar, "high");
        rec.low = bt_kline_number(bar, "low");
        rec.close = *close;
        rec.volume = bt_kline_number(bar, "volume");
        rec.volume_is_integer = bt_member(bar, "volume").is_number_integer();
        rec.amount = bt_kline_number(bar, "amount");
        rec.pct_chg = bt_kline_number(bar, "pct_chg");
        rec.pre_close = bt_kline_number(bar, "pre_close");
        out.push_back(std::move(rec));
    }
    return out;
}

const Json& bt_kline_chart_bars(const Json& per_stock)
{
    const Json& chart = bt_member(per_stock, "chart_bars");
    if (chart.is_array() && !chart.empty())
        return chart;
    return bt_member(per_stock, "bars");
}

std::vector<MappedTrade> bt_map_trades(const bt::BarList& chart_bars, const Json& trades)
{
    std::unordered_map<std::string, int> by_day;
    for (std::size_t i = 0; i < chart_bars.size(); ++i)
        by_day.emplace(std::to_string(chart_bars[i].date).substr(0, 8), static_cast<int>(i));

    std::vector<MappedTrade> out;
    if (!trades.is_array())
        return out;
    for (const Json& t : trades) {
        if (!t.is_array() || t.size() < 5)
            continue;
        const std::size_t n = t.size();
        const auto is_dir = [](const Json& v) {
            if (!v.is_string())
                return false;
            const QString d = QString::fromStdString(v.get_ref<const std::string&>()).toUpper();
            return d == QLatin1String("B") || d == QLatin1String("S");
        };
        MappedTrade m;
        Json dir;
        if (n >= 7 && is_dir(t[2])) { // per-stock
            dir = t[2];
            m.price = t[3];
            m.shares = t[4];
            if (n >= 9 && t[7].is_number())
                m.intraday_index = t[7].get<long long>();
            if (n >= 10)
                m.time_stamp = t[9];
        } else if (n >= 7) { // combined, the code at position 2
            dir = t[3];
            m.price = t[4];
            m.shares = t[5];
            if (n >= 9)
                m.time_stamp = t[8];
        } else { // short
            dir = t[2];
            m.price = t[3];
            m.shares = t[4];
        }
        m.direction = bt_value_text(dir).toUpper();
        if (m.direction != QLatin1String("B") && m.direction != QLatin1String("S"))
            continue;
        m.date_key = bt_value_text(t[1]).left(8);
        const auto it = by_day.find(m.date_key.toStdString());
        if (it == by_day.end())
            continue;
        m.bar_index = it->second;
        out.push_back(std::move(m));
    }
    return out;
}

std::map<QString, bt::BarList> bt_intraday_from_json(const Json& intraday)
{
    std::map<QString, bt::BarList> out;
    if (!intraday.is_object())
        return out;
    for (auto it = intraday.begin(); it != intraday.end(); ++it)
        out.emplace(QString::fromStdString(it.key()), bt_bars_from_json(it.value()));
    return out;
}

std::optional<bt::IndicatorDisplaySeries> bt_display_from_json(const Json& display)
{
    if (!display.is_object())
        return std::nullopt;
    bt::IndicatorDisplaySeries out;
    out.label = bt_value_text(bt_member(display, "label")).toStdString();
    out.overlay = bt_kline_curves(bt_member(display, "overlay"));
    out.sub = bt_kline_curves(bt_member(display, "sub"));
    const Json& hist = bt_member(display, "hist");
    if (hist.is_array())
        for (const Json& v : hist)
            out.hist.push_back(v.is_number() ? v.get<double>() : std::nan(""));
    const Json& refs = bt_member(display, "refs");
    if (refs.is_array())
        for (const Json& r : refs)
            if (r.is_array() && r.size() >= 3 && r[0].is_number())
                out.refs.push_back(
                    {r[0].get<double>(), bt_value_text(r[1]).toStdString(), bt_value_text(r[2]).toStdString()});
    return out;
}

QString bt_gran_text(const QString& gran)
{
    static const std::map<QString, QString> names{
        {QStringLiteral("1m"), QStringLiteral("1分钟")},   {QStringLiteral("5m"), QStringLiteral("5分钟")},
        {QStringLiteral("15m"), QStringLiteral("15分钟")}, {QStringLiteral("30m"), QStringLiteral("30分钟")},
        {QStringLiteral("60m"), QStringLiteral("60分钟")}, {QStringLiteral("1d"), QStringLiteral("日线")},
    };
    const auto it = names.find(gran);
    return it == names.end() ? QString() : it->second;
}

QString bt_kline_title(const QString& label, const QString& gran)
{
    const QString text = bt_gran_text(gran);
    const QString suffix = text.isEmpty() ? QString() : QStringLiteral("  数据颗粒：") + text;
    return label + QStringLiteral("  K线买卖点 (△红买 ▽绿卖)") + suffix;
}

} // namespace brindle
