#include "Calendar/marketdata/kline_parsers.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

#include <map>
#include <utility>

#include "Calendar/marketdata/market_json.h"
#include "Calendar/marketdata/market_keys.h"
#include "Calendar/marketdata/market_number.h"

namespace brindle {

namespace {

std::optional<KlineRows> rows_or_none(KlineRows rows)
{
    if (rows.empty())
        return std::nullopt;
    return rows;
}

// A price field: a JSON number, or a text that is a decimal number.
std::optional<double> kline_price(const MarketJson& v)
{
    if (v.is_number())
        return _market_num(v);
    if (v.is_string())
        return MarketNumber::parse(std::string_view(v.get_ref<const std::string&>()));
    return std::nullopt;
}

std::optional<KlineRow> kline_row_from_texts(const QString& date, const QStringList& values)
{
    KlineRow row;
    row.date = _market_dt12(date);
    double* targets[] = {&row.open, &row.close, &row.high, &row.low, &row.volume};
    for (int i = 0; i < 5; ++i) {
        const std::optional<double> v = MarketNumber::parse(values[i]);
        if (!v)
            return std::nullopt;
        *targets[i] = *v;
    }
    return row;
}

// Reads "%Y-%m-%d" with one- or two-digit month and day.
std::optional<QDate> kline_calendar_date(const QString& text)
{
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch m = ymd.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace

std::optional<KlineRows> _parse_kline_rows_tencent(const MarketJson& rows)
{
    if (!rows.is_array())
        return std::nullopt;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    KlineRows out;
    for (const MarketJson& el : rows) {
        if (el.is_string()) {
            const QStringList t = QString::fromStdString(el.get<std::string>()).split(blanks, Qt::SkipEmptyParts);
            if (t.size() < 6)
                continue;
            if (auto row = kline_row_from_texts(t[0], t.mid(1, 5)))
                out.push_back(*row);
        } else if (el.is_array() && el.size() >= 6) {
            KlineRow row;
            row.date = _market_dt12(MarketJsonReader::text(el[0]));
            double* targets[] = {&row.open, &row.close, &row.high, &row.low, &row.volume};
            bool ok = true;
            for (size_t i = 0; i < 5 && ok; ++i) {
                const std::optional<double> v = kline_price(el[i + 1]);
                ok = v.has_value();
                if (ok)
                    *targets[i] = *v;
            }
            if (ok)
                out.push_back(row);
        }
    }
    return rows_or_none(std::move(out));
}

std::optional<KlineRows> _parse_kline_em(const QString& raw)
{
    const MarketJson doc = MarketJsonReader::parse(raw);
    const MarketJson node = MarketJsonReader::object_member(doc, "data");
    const MarketJson lines = node.contains("klines") ? node["klines"] : MarketJson();
    if (!lines.is_array())
        return std::nullopt;
    KlineRows out;
    for (const MarketJson& line : lines) {
        const QString text =
            line.is_string() ? QString::fromStdString(line.get<std::string>()) : QString::fromStdString(line.dump());
        const QStringList parts = text.split(QLatin1Char(','));
        if (parts.size() < 6)
            continue;
        if (auto row = kline_row_from_texts(parts[0], parts.mid(1, 5)))
            out.push_back(*row);
    }
    return rows_or_none(std::move(out));
}

std::optional<KlineRows> _parse_kline_sina(const QString& raw)
{
    const MarketJson doc = MarketJsonReader::parse(raw);
    if (!doc.is_array())
        return std::nullopt;
    KlineRows out;
    for (const MarketJson& it : doc) {
        if (!it.is_object())
            continue;
        KlineRow row;
        row.date = _market_dt12(MarketJsonReader::text(it.value("day", MarketJson())));
        const auto open = kline_price(it.value("open", MarketJson()));
        const auto close = kline_price(it.value("close", MarketJson()));
        const auto high = kline_price(it.value("high", MarketJson()));
        const auto low = kline_price(it.value("low", MarketJson()));
        if (!open || !close || !high || !low)
            continue;
        row.open = *open;
        row.close = *close;
        row.high = *high;
        row.low = *low;
        row.volume = _market_num(it.value("volume", MarketJson())).value_or(0.0) / 100.0;
        out.push_back(row);
    }
    return rows_or_none(std::move(out));
}

std::optional<KlineRows> _parse_kline_sina_futures(const QString& raw)
{
    const std::optional<QString> payload = _sina_jsonp_payload(raw);
    if (!payload)
        return std::nullopt;
    MarketJson doc;
    try {
        doc = MarketJsonReader::parse(*payload);
    } catch (...) {
        return std::nullopt;
    }
    if (!doc.is_array())
        return std::nullopt;
    KlineRows out;
    for (const MarketJson& it : doc) {
        if (!it.is_object())
            continue;
        KlineRow row;
        row.date = _market_dt12(MarketJsonReader::text(it.value("d", MarketJson())));
        const auto open = kline_price(it.value("o", MarketJson()));
        const auto close = kline_price(it.value("c", MarketJson()));
        const auto high = kline_price(it.value("h", MarketJson()));
        const auto low = kline_price(it.value("l", MarketJson()));
        if (!open || !close || !high || !low)
            continue;
        const MarketJson v = it.value("v", MarketJson());
        std::optional<double> volume = 0.0;
        if (!MarketJsonReader::is_blank(v))
            volume = kline_price(v);
        if (!volume)
            continue;
        row.open = *open;
        row.close = *close;
        row.high = *high;
        row.low = *low;
        row.volume = *volume;
        out.push_back(row);
    }
    return rows_or_none(std::move(out));
}

std::optional<KlineRows> _market_aggregate_kline(const KlineRows& rows, const QString& unit)
{
    if (rows.empty())
        return std::nullopt;
    const bool weekly = unit == QLatin1String("week");
    std::map<std::pair<int, int>, size_t> group_of;
    KlineRows out;
    for (const KlineRow& row : rows) {
        QString text = row.date.left(10);
        text.replace(QLatin1Char('/'), QLatin1Char('-'));
        const std::optional<QDate> date = kline_calendar_date(text);
        if (!date)
            continue;
        std::pair<int, int> key;
        if (weekly) {
            int iso_year = 0;
            const int week = date->weekNumber(&iso_year);
            key = {iso_year, week};
        } else {
            key = {date->year(), date->month()};
        }
        const auto it = group_of.find(key);
        if (it == group_of.end()) {
            group_of.emplace(key, out.size());
            out.push_back(row);
            continue;
        }
        KlineRow& g = out[it->second];
        g.close = row.close;
        g.high = std::max(g.high, row.high);
        g.low = std::min(g.low, row.low);
        g.volume += row.volume;
    }
    return rows_or_none(std::move(out));
}

} // namespace brindle
