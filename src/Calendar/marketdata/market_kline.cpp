#include "Calendar/marketdata/market_kline.h"

#include <exception>

#include <algorithm>
#include <map>

#include "Calendar/marketdata/kline_parsers.h"
#include "Calendar/marketdata/market_clock.h"
#include "Calendar/marketdata/market_endpoints.h"
#include "Calendar/marketdata/market_fetch_log.h"
#include "Calendar/marketdata/market_json.h"
#include "Calendar/marketdata/market_keys.h"
#include "Calendar/marketdata/market_last_good.h"
#include "net_ssl/http/http_get.h"
#include "net_ssl/net_error.h"

namespace brindle {

namespace {

const std::map<QString, QString>& kline_em_klt()
{
    static const std::map<QString, QString> t = {{"day", "101"}, {"week", "102"}, {"month", "103"}, {"m5", "5"},
                                                 {"m15", "15"},  {"m30", "30"},   {"m60", "60"}};
    return t;
}

const std::map<QString, QString>& kline_sina_scale()
{
    static const std::map<QString, QString> t = {{"day", "240"}, {"week", "1200"}, {"month", "7200"}, {"m5", "5"},
                                                 {"m15", "15"},  {"m30", "30"},    {"m60", "60"}};
    return t;
}

QString kline_adjusted_node(const QString& period)
{
    if (period == QLatin1String("day") || period == QLatin1String("week") || period == QLatin1String("month"))
        return QStringLiteral("qfq") + period;
    return {};
}

bool kline_minute_period(const QString& period)
{
    return period == QLatin1String("m5") || period == QLatin1String("m15") || period == QLatin1String("m30")
        || period == QLatin1String("m60");
}

// data -> <code> of a Tencent K-line answer; throws for a wrong shape.
MarketJson kline_tencent_node(const QString& body, const QString& code)
{
    const MarketJson doc = MarketJsonReader::parse(body);
    const MarketJson data = MarketJsonReader::object_member(doc, "data");
    return MarketJsonReader::object_member(data, code.toStdString());
}

MarketJson kline_member(const MarketJson& node, const QString& name)
{
    const std::string n = name.toStdString();
    return !n.empty() && node.contains(n) ? node[n] : MarketJson();
}

// The two-host Tencent endpoints: an error of the first host moves on to
// the second (a stop of the caller does not).
template <typename Read> std::optional<KlineRows> kline_two_hosts(const QStringList& urls, Read read)
{
    std::exception_ptr unanswered; // every host failing is the source's failure, with its cause
    for (const QString& url : urls) {
        QString body;
        try {
            body = _market_http_get(url, 5, read.deadline);
        } catch (const NetError& e) {
            if (e.kind() == NetErrorKind::aborted)
                throw;
            unanswered = std::current_exception();
            continue;
        }
        unanswered = nullptr;
        MarketJson node;
        try {
            node = kline_tencent_node(body, read.code);
        } catch (const std::runtime_error& e) {
            // A body that is no JSON moves on; a JSON answer of the wrong
            // shape is the source's failure.
            if (QString::fromUtf8(e.what()).startsWith(QLatin1String("invalid JSON")))
                continue;
            throw;
        }
        if (auto got = _parse_kline_rows_tencent(read.rows(node)))
            return got;
    }
    if (unanswered)
        std::rethrow_exception(unanswered);
    return std::nullopt;
}

} // namespace

std::optional<KlineRows> _tencent_kline_newfq(const QString& code, const QString& period, long long count,
                                              MarketTimePoint dl)
{
    const QString url = MarketEndpoints::current().tencent_fq_proxy
        + QStringLiteral("/ifzqgtimg/appstock/app/newfqkline/get?param=%1,%2,,,%3,qfq")
              .arg(code, period)
              .arg(std::max(60LL, count));
    const MarketJson node = kline_tencent_node(_market_http_get(url, 6, dl), code);
    MarketJson rows = kline_member(node, kline_adjusted_node(period));
    if (!rows.is_array())
        rows = kline_member(node, period);
    return _parse_kline_rows_tencent(rows);
}

std::optional<KlineRows> _tencent_kline_fq(const QString& code, const QString& period, long long count,
                                           MarketTimePoint dl)
{
    const MarketEndpoints ep = MarketEndpoints::current();
    QStringList urls;
    for (const QString& host : {ep.tencent_chart, ep.tencent_chart_web})
        urls << host + QStringLiteral("/appstock/app/fqkline/get?param=%1,%2,,,%3,qfq").arg(code, period).arg(count);
    QString field = kline_adjusted_node(period);
    if (field.isEmpty())
        field = QStringLiteral("qfqday");
    struct Read {
        QString code;
        MarketTimePoint deadline;
        QString field;
        QString period;
        MarketJson rows(const MarketJson& node) const
        {
            MarketJson r = kline_member(node, field);
            if (MarketJsonReader::is_blank(r))
                r = kline_member(node, period);
            return r;
        }
    };
    return kline_two_hosts(urls, Read{code, dl, field, period});
}

std::optional<KlineRows> _tencent_kline_mkline(const QString& code, const QString& period, long long count,
                                               MarketTimePoint dl)
{
    const MarketEndpoints ep = MarketEndpoints::current();
    QStringList urls;
    for (const QString& host : {ep.tencent_chart, ep.tencent_chart_web})
        urls << host
                + QStringLiteral("/appstock/app/kline/mkline?param=%1,%2,,%3")
                      .arg(code, period)
                      .arg(std::max(120LL, count));
    struct Read {
        QString code;
        MarketTimePoint deadline;
        QString period;
        MarketJson rows(const MarketJson& node) const { return kline_member(node, period); }
    };
    return kline_two_hosts(urls, Read{code, dl, period});
}

std::optional<KlineRows> _em_kline(const QString& code, const QString& period, long long count, MarketTimePoint dl)
{
    const QString secid = _market_secid(code);
    const auto klt = kline_em_klt().find(period);
    if (secid.isEmpty() || klt == kline_em_klt().end())
        return std::nullopt;
    const MarketEndpoints ep = MarketEndpoints::current();
    const QString url = ep.eastmoney_history
        + QStringLiteral("/api/qt/stock/kline/get?secid=%1&klt=%2&fqt=1"
                         "&fields1=f1,f2,f3,f4,f5,f6&fields2=f51,f52,f53,f54,f55,f56,f57"
                         "&end=20500101&lmt=%3&_=%4")
              .arg(secid, klt->second)
              .arg(std::max(30LL, count))
              .arg(market_wall_ms());
    return _parse_kline_em(_market_http_get(url, 6, dl, 2, ep.eastmoney_referer));
}

std::optional<KlineRows> _sina_kline(const QString& code, const QString& period, long long count, MarketTimePoint dl)
{
    const QString symbol = _market_sina_symbol(code);
    const auto scale = kline_sina_scale().find(period);
    if (symbol.isEmpty() || scale == kline_sina_scale().end())
        return std::nullopt;
    const MarketEndpoints ep = MarketEndpoints::current();
    const QString url = ep.sina_quotes
        + QStringLiteral("/cn/api/json_v2.php/CN_MarketDataService.getKLineData"
                         "?symbol=%1&scale=%2&ma=no&datalen=%3")
              .arg(symbol, scale->second)
              .arg(std::max(30LL, count));
    return _parse_kline_sina(_market_http_get(url, 6, dl, 2, ep.sina_referer));
}

std::optional<KlineRows> _sina_fut_kline(const QString& code, const QString& period, std::optional<long long> count,
                                         MarketTimePoint dl)
{
    const QString symbol = _market_fut_symbol(code);
    if (symbol.isEmpty())
        return std::nullopt;
    const MarketEndpoints ep = MarketEndpoints::current();
    const QString url = ep.sina_futures + QStringLiteral("/futures/api/jsonp.php/var%20_") + symbol
        + QStringLiteral("=/InnerFuturesNewService.getDailyKLine?symbol=") + symbol;
    std::optional<KlineRows> rows = _parse_kline_sina_futures(_market_http_get(url, 8, dl, 2, ep.sina_referer));
    if (!rows)
        return std::nullopt;
    if (period == QLatin1String("week") || period == QLatin1String("month")) {
        rows = _market_aggregate_kline(*rows, period);
        if (!rows)
            return std::nullopt;
    }
    const size_t n = static_cast<size_t>(std::max(5LL, count.value_or(60)));
    if (rows->size() > n)
        rows->erase(rows->begin(), rows->end() - static_cast<std::ptrdiff_t>(n));
    return rows;
}

std::optional<KlineRows> market_fetch_kline(const QString& code_in, std::optional<long long> count,
                                            const QString& period_in, double budget)
{
    const QString code = code_in.trimmed().toLower();
    // A key or period that is not plain letters, digits and "_" goes into no URL.
    const QString period = period_in.isEmpty() ? QStringLiteral("day") : period_in;
    if (code.isEmpty() || !market_key_is_safe(code) || !market_key_is_safe(period))
        return std::nullopt;
    const long long n = std::max(5LL, count.value_or(60));

    using Attempt = MarketAttempt<KlineRows>;
    std::vector<Attempt> attempts;
    if (_market_is_futures(code)) {
        attempts.push_back(
            {QStringLiteral("sina_futures"), [&](MarketTimePoint dl) { return _sina_fut_kline(code, period, n, dl); }});
    } else {
        if (kline_minute_period(period)) {
            attempts.push_back({QStringLiteral("tencent_mkline"),
                                [&](MarketTimePoint dl) { return _tencent_kline_mkline(code, period, n, dl); }});
        } else {
            attempts.push_back({QStringLiteral("tencent_fq"),
                                [&](MarketTimePoint dl) { return _tencent_kline_newfq(code, period, n, dl); }});
            attempts.push_back({QStringLiteral("tencent"),
                                [&](MarketTimePoint dl) { return _tencent_kline_fq(code, period, n, dl); }});
        }
        attempts.push_back(
            {QStringLiteral("eastmoney"), [&](MarketTimePoint dl) { return _em_kline(code, period, n, dl); }});
        attempts.push_back(
            {QStringLiteral("sina"), [&](MarketTimePoint dl) { return _sina_kline(code, period, n, dl); }});
    }

    const QString key = market_last_good_key(QStringLiteral("kline"), code, period);
    if (std::optional<KlineRows> rows = _market_chain(QStringLiteral("kline"), attempts, budget)) {
        _market_remember(key, *rows);
        return rows;
    }
    std::optional<KlineRows> old = market_recall_klines(key, MARKET_STALE_TTL_KLINE);
    if (!old || old->empty())
        return std::nullopt;
    _market_src_log(QStringLiteral("K线全部数据源失败，使用上次成功数据 %1 %2").arg(code, period), 600.0);
    return old;
}

} // namespace brindle
