#include "Calendar/marketdata/market_minute.h"

#include "Calendar/marketdata/intraday_parsers.h"
#include "Calendar/marketdata/market_clock.h"
#include "Calendar/marketdata/market_endpoints.h"
#include "Calendar/marketdata/market_fetch_log.h"
#include "Calendar/marketdata/market_keys.h"
#include "Calendar/marketdata/market_last_good.h"
#include "net_ssl/http/http_get.h"

namespace brindle {

std::optional<IntradaySeries> _tencent_minute(const QString& code, const QString& host, MarketTimePoint dl)
{
    const QString url =
        QStringLiteral("%1/appstock/app/minute/query?code=%2&_t=%3").arg(host, code).arg(market_wall_ms());
    return _parse_minute_tencent(_market_http_get(url, 5, dl), code);
}

std::optional<IntradaySeries> _em_minute(const QString& code, MarketTimePoint dl)
{
    const QString secid = _market_secid(code);
    if (secid.isEmpty())
        return std::nullopt;
    const MarketEndpoints ep = MarketEndpoints::current();
    const QString url = ep.eastmoney_history
        + QStringLiteral("/api/qt/stock/trends2/get?secid=%1"
                         "&fields1=f1,f2,f3,f4,f5,f6,f7,f8,f9,f10,f11"
                         "&fields2=f51,f52,f53,f54,f55,f56,f57,f58&iscr=0&ndays=1&_=%2")
              .arg(secid)
              .arg(market_wall_ms());
    return _parse_minute_em(_market_http_get(url, 6, dl, 2, ep.eastmoney_referer), code);
}

std::optional<IntradaySeries> _sina_minute(const QString& code, MarketTimePoint dl)
{
    const QString symbol = _market_sina_symbol(code);
    if (symbol.isEmpty())
        return std::nullopt;
    const MarketEndpoints ep = MarketEndpoints::current();
    const QString url =
        ep.sina_quotes + QStringLiteral("/cn/api/openapi.php/CN_MinlineService.getMinlineData?symbol=") + symbol;
    return _parse_minute_sina(_market_http_get(url, 6, dl, 2, ep.sina_referer), code);
}

std::optional<IntradaySeries> _sina_fut_minute(const QString& code, MarketTimePoint dl)
{
    const QString symbol = _market_fut_symbol(code);
    if (symbol.isEmpty())
        return std::nullopt;
    const MarketEndpoints ep = MarketEndpoints::current();
    // "var%20_IF0=" names the variable the JSONP answer assigns.
    const QString url = ep.sina_futures + QStringLiteral("/futures/api/jsonp.php/var%20_") + symbol
        + QStringLiteral("=/InnerFuturesNewService.getMinLine?symbol=") + symbol;
    return _parse_minute_sina_futures(_market_http_get(url, 6, dl, 2, ep.sina_referer));
}

std::optional<IntradaySeries> market_fetch_minute(const QString& code_in, double budget)
{
    const QString code = code_in.trimmed().toLower();
    // A key that is not plain letters, digits and "_" goes into no URL.
    if (code.isEmpty() || !market_key_is_safe(code))
        return std::nullopt;

    std::vector<MarketAttempt<IntradaySeries>> attempts;
    if (_market_is_futures(code)) {
        attempts.push_back(
            {QStringLiteral("sina_futures"), [&](MarketTimePoint dl) { return _sina_fut_minute(code, dl); }});
    } else {
        // The hosts are copied into the attempts: the chain runs them after this block.
        const MarketEndpoints ep = MarketEndpoints::current();
        attempts = {
            {QStringLiteral("tencent"),
             [&code, chart = ep.tencent_chart](MarketTimePoint dl) { return _tencent_minute(code, chart, dl); }},
            {QStringLiteral("tencent_web"),
             [&code, chart = ep.tencent_chart_web](MarketTimePoint dl) { return _tencent_minute(code, chart, dl); }},
            {QStringLiteral("eastmoney"), [&](MarketTimePoint dl) { return _em_minute(code, dl); }},
            {QStringLiteral("sina"), [&](MarketTimePoint dl) { return _sina_minute(code, dl); }},
        };
    }

    const QString key = market_last_good_key(QStringLiteral("minute"), code);
    if (std::optional<IntradaySeries> got = _market_chain(QStringLiteral("minute"), attempts, budget)) {
        _market_remember(key, *got);
        return got;
    }
    std::optional<IntradaySeries> old = market_recall_series(key, MARKET_STALE_TTL_MINUTE);
    if (!old || old->pts.empty())
        return std::nullopt;
    _market_src_log(QStringLiteral("分时全部数据源失败，使用上次成功数据 %1").arg(code), 600.0);
    old->stale = true;
    return old;
}

} // namespace brindle
