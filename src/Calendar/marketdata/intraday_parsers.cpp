#include "Calendar/marketdata/intraday_parsers.h"

#include <QStringList>

#include <algorithm>

#include "Calendar/marketdata/market_json.h"
#include "Calendar/marketdata/market_keys.h"
#include "Calendar/marketdata/market_number.h"

namespace brindle {

namespace {

constexpr int kOpenMinute = 570;  // 09:30
constexpr int kCloseMinute = 900; // 15:00

bool two_digits(const QString& s)
{
    return s.size() == 2 && s[0].isDigit() && s[1].isDigit() && s[0].unicode() < 128 && s[1].unicode() < 128;
}

// Minute of day of "HHMM" when both pairs are decimal and it lies in
// 09:30-15:00.
bool intraday_minute_in_session(const QString& hhmm)
{
    if (hhmm.size() < 4)
        return false;
    const QString hh = hhmm.mid(0, 2);
    const QString mm = hhmm.mid(2, 2);
    if (!two_digits(hh) || !two_digits(mm))
        return false;
    const int minute = hh.toInt() * 60 + mm.toInt();
    return minute >= kOpenMinute && minute <= kCloseMinute;
}

QString intraday_ascii_digits(const QString& s)
{
    QString out;
    for (QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    return out;
}

// Fields separated by runs of white space (a regular expression costs more
// than the rest of a 241-minute parse).
QStringList intraday_blank_fields(const QString& row)
{
    QStringList out;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= row.size(); ++i) {
        const bool blank = i == row.size() || row[i].isSpace();
        if (blank && start >= 0) {
            out << row.mid(start, i - start);
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return out;
}

std::optional<IntradaySeries> series_or_none(std::optional<double> pre, std::vector<IntradayPoint> pts)
{
    if (pts.empty())
        return std::nullopt;
    IntradaySeries s;
    s.pre = pre ? *pre : pts.front().price;
    s.pts = std::move(pts);
    return s;
}

struct CollectedMinute {
    QString time;
    double price = 0;
};

std::vector<IntradayPoint> intraday_points(const std::vector<CollectedMinute>& minutes,
                                           const std::vector<double>& volumes, const std::vector<double>& amounts)
{
    std::vector<IntradayPoint> pts;
    pts.reserve(minutes.size());
    for (size_t i = 0; i < minutes.size(); ++i)
        pts.push_back({minutes[i].time, minutes[i].price, volumes[i], amounts[i]});
    return pts;
}

MarketJson intraday_top_object(const QString& raw)
{
    MarketJson doc = MarketJsonReader::parse(raw);
    if (!doc.is_object())
        throw std::runtime_error("unexpected reply shape: top level is no object");
    return doc;
}

} // namespace

std::vector<double> _market_cum(const std::vector<double>& values)
{
    bool cumulative = true;
    for (size_t i = 1; i < values.size() && cumulative; ++i)
        cumulative = values[i] + 1e-09 >= values[i - 1];
    if (cumulative)
        return values;
    std::vector<double> out;
    out.reserve(values.size());
    double sum = 0;
    for (double v : values) {
        sum += std::max(0.0, v);
        out.push_back(sum);
    }
    return out;
}

std::vector<double> _market_cum(const std::vector<QString>& values)
{
    std::vector<double> vals;
    vals.reserve(values.size());
    for (const QString& v : values)
        vals.push_back(MarketNumber::parse(v).value_or(0.0));
    return _market_cum(vals);
}

std::optional<IntradaySeries> _parse_minute_tencent(const QString& raw, const QString& code)
{
    const MarketJson doc = intraday_top_object(raw);
    const MarketJson data = MarketJsonReader::object_member(doc, "data");
    const std::string key = code.toStdString();
    if (!data.contains(key) || MarketJsonReader::is_blank(data[key]))
        return std::nullopt;
    const MarketJson node = MarketJsonReader::object_member(data, key);
    MarketJson rows = node.contains("data") ? node["data"] : MarketJson::object();
    if (rows.is_object())
        rows = rows.contains("data") ? rows["data"] : MarketJson();
    if (!rows.is_array())
        return std::nullopt;

    std::vector<IntradayPoint> pts;
    for (const MarketJson& row : rows) {
        if (!row.is_string())
            continue;
        const QStringList f = intraday_blank_fields(QString::fromStdString(row.get_ref<const std::string&>()));
        if (f.size() < 2)
            continue;
        const QString& t = f[0];
        if (!intraday_minute_in_session(t))
            continue;
        const std::optional<double> price = MarketNumber::parse(f[1]);
        const std::optional<double> volume = f.size() > 2 ? MarketNumber::parse(f[2]) : 0.0;
        const std::optional<double> amount = f.size() > 3 ? MarketNumber::parse(f[3]) : 0.0;
        if (!price || !volume || !amount)
            continue;
        pts.push_back({t.left(4), *price, *volume, *amount});
    }
    if (pts.empty())
        return std::nullopt;

    std::optional<double> pre;
    const MarketJson qt = node.contains("qt") ? node["qt"] : MarketJson::object();
    if (qt.is_object() && qt.contains(key)) {
        const MarketJson& fields = qt[key];
        if (fields.is_array() && fields.size() > 4) {
            const MarketJson& item = fields[4];
            if (!item.is_null() && !(item.is_string() && item.get_ref<const std::string&>().empty()))
                pre = _market_num(item);
        }
    }
    return series_or_none(pre, std::move(pts));
}

std::optional<IntradaySeries> _parse_minute_em(const QString& raw, const QString&)
{
    const MarketJson doc = intraday_top_object(raw);
    const MarketJson data = MarketJsonReader::object_member(doc, "data");
    const MarketJson trends = data.contains("trends") ? data["trends"] : MarketJson();
    if (!trends.is_array() || trends.empty())
        return std::nullopt;
    const std::optional<double> pre = _market_num(data.value("preClose", MarketJson()));

    std::vector<CollectedMinute> minutes;
    std::vector<QString> volumes;
    std::vector<QString> amounts;
    for (const MarketJson& entry : trends) {
        const QString text =
            entry.is_string() ? QString::fromStdString(entry.get<std::string>()) : QString::fromStdString(entry.dump());
        const QStringList f = text.split(QLatin1Char(','));
        if (f.size() < 7)
            continue;
        const QStringList words = intraday_blank_fields(f[0]);
        const QString digits = words.isEmpty() ? QString() : intraday_ascii_digits(words.last()).left(4);
        if (digits.size() < 4 || !intraday_minute_in_session(digits))
            continue;
        const std::optional<double> price = _market_num(MarketJson(f[2].toStdString()));
        if (!price)
            continue;
        minutes.push_back({digits, *price});
        volumes.push_back(f[5]);
        amounts.push_back(f[6]);
    }
    if (minutes.empty())
        return std::nullopt;
    return series_or_none(pre, intraday_points(minutes, _market_cum(volumes), _market_cum(amounts)));
}

std::optional<IntradaySeries> _parse_minute_sina(const QString& raw, const QString&)
{
    const MarketJson doc = intraday_top_object(raw);
    const MarketJson result = MarketJsonReader::object_member(doc, "result");
    const MarketJson items = result.contains("data") ? result["data"] : MarketJson();
    if (!items.is_array() || items.empty())
        return std::nullopt;

    std::vector<CollectedMinute> minutes;
    std::vector<double> volumes;
    std::vector<double> amounts;
    for (const MarketJson& it : items) {
        if (!it.is_object())
            continue;
        const QString digits = intraday_ascii_digits(MarketJsonReader::text(it.value("m", MarketJson()))).left(4);
        if (digits.size() != 4 || !intraday_minute_in_session(digits))
            continue;
        const std::optional<double> price = _market_num(it.value("p", MarketJson()));
        if (!price)
            continue;
        const double hands = _market_num(it.value("v", MarketJson())).value_or(0.0) / 100.0;
        std::optional<double> avg = _market_num(it.value("avg_p", MarketJson()));
        if (!avg || *avg == 0)
            avg = price;
        minutes.push_back({digits, *price});
        volumes.push_back(hands);
        amounts.push_back(*avg * hands * 100.0);
    }
    if (minutes.empty())
        return std::nullopt;
    return series_or_none(std::nullopt, intraday_points(minutes, _market_cum(volumes), _market_cum(amounts)));
}

std::optional<IntradaySeries> _parse_minute_sina_futures(const QString& raw)
{
    const std::optional<QString> payload = _sina_jsonp_payload(raw);
    if (!payload)
        return std::nullopt;
    MarketJson rows;
    try {
        rows = MarketJsonReader::parse(*payload);
    } catch (...) {
        return std::nullopt;
    }
    if (!rows.is_array() || rows.empty())
        return std::nullopt;

    std::optional<double> pre;
    std::vector<CollectedMinute> minutes;
    std::vector<double> averages;
    std::vector<double> volumes;
    for (const MarketJson& row : rows) {
        if (!row.is_array() || row.size() < 4)
            continue;
        const QString time_text =
            row[0].is_string() ? QString::fromStdString(row[0].get<std::string>()) : MarketJsonReader::text(row[0]);
        const QString digits = intraday_ascii_digits(time_text).left(4);
        if (digits.size() != 4 || !intraday_minute_in_session(digits))
            continue;
        const std::optional<double> price = _market_num(row[1]);
        if (!price)
            continue;
        const std::optional<double> avg = _market_num(row[2]);
        const double volume = _market_num(row[3]).value_or(0.0);
        if (!pre && row.size() > 5)
            pre = _market_num(row[5]);
        minutes.push_back({digits, *price});
        averages.push_back(avg && *avg != 0 ? *avg : *price);
        volumes.push_back(volume);
    }
    if (minutes.empty())
        return std::nullopt;
    const std::vector<double> cum = _market_cum(volumes);
    std::vector<double> amounts;
    amounts.reserve(cum.size());
    for (size_t i = 0; i < cum.size(); ++i)
        amounts.push_back(averages[i] * cum[i] * 100.0);
    return series_or_none(pre, intraday_points(minutes, cum, amounts));
}

} // namespace brindle
