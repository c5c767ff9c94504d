#include "Calendar/marketdata/market_quotes.h"

#include <stdexcept>

#include "Calendar/marketdata/market_chain.h"
#include "Calendar/marketdata/market_clock.h"
#include "Calendar/marketdata/market_endpoints.h"
#include "Calendar/marketdata/market_keys.h"
#include "Calendar/marketdata/quote_parsers.h"
#include "net_ssl/http/fetch_failure_causes.h"
#include "net_ssl/http/http_abort.h"
#include "net_ssl/http/http_get.h"

namespace brindle {

namespace {

QString six_digit_tail(const QString& key)
{
    const QString tail = key.right(6);
    if (tail.size() != 6)
        return {};
    for (QChar c : tail)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    return tail;
}

// EastMoney and Sina name a Beijing instrument under "sz": file such a quote
// under the one requested key with the same six digits too, so the row of
// the watch list still finds it.
void file_under_requested_keys(QuoteMap& answered, const QStringList& requested)
{
    QuoteMap extra;
    for (const auto& [key, quote] : answered) {
        if (requested.contains(key))
            continue;
        const QString digits = six_digit_tail(key);
        if (digits.isEmpty())
            continue;
        QString match;
        int matches = 0;
        for (const QString& r : requested) {
            if (r == match || six_digit_tail(r) != digits)
                continue;
            match = r;
            ++matches;
        }
        if (matches == 1 && !answered.count(match))
            extra[match] = quote;
    }
    answered.insert(extra.begin(), extra.end());
}

std::optional<QuoteMap> fetch_quotes_tencent(const QStringList& batch, MarketTimePoint deadline)
{
    const MarketEndpoints ep = MarketEndpoints::current();
    const QString tail = batch.join(QLatin1Char(',')) + QStringLiteral("&_t=") + QString::number(market_wall_ms());
    if (auto map = _parse_quotes_tencent(_market_http_get(ep.tencent_quote_utf8 + QStringLiteral("/utf8/q=") + tail, 5,
                                                          deadline, 2, QString(), QUOTE_REPLY_MAX_BYTES)))
        return map;
    return _parse_quotes_tencent(_market_http_get(ep.tencent_quote + QStringLiteral("/q=") + tail, 5, deadline, 2,
                                                  QString(), QUOTE_REPLY_MAX_BYTES));
}

std::optional<QuoteMap> fetch_quotes_eastmoney(const QStringList& batch, MarketTimePoint deadline)
{
    QStringList secids;
    for (const QString& key : batch) {
        const QString secid = _market_secid(key);
        if (!secid.isEmpty())
            secids << secid;
    }
    if (secids.isEmpty())
        return std::nullopt;
    const MarketEndpoints ep = MarketEndpoints::current();
    const QString url = ep.eastmoney_quote
        + QStringLiteral("/api/qt/ulist.np/get?fltt=2&secids=%1"
                         "&fields=f2,f3,f4,f6,f8,f10,f12,f13,f14&_=%2")
              .arg(secids.join(QLatin1Char(',')))
              .arg(market_wall_ms());
    return _parse_quotes_em(_market_http_get(url, 6, deadline, 2, ep.eastmoney_referer, QUOTE_REPLY_MAX_BYTES));
}

std::optional<QuoteMap> fetch_quotes_sina(const QStringList& batch, MarketTimePoint deadline)
{
    QStringList symbols;
    for (const QString& key : batch) {
        const QString symbol = _market_sina_symbol(key);
        if (!symbol.isEmpty())
            symbols << symbol;
    }
    if (symbols.isEmpty())
        return std::nullopt;
    const MarketEndpoints ep = MarketEndpoints::current();
    return _parse_quotes_sina(
        _market_http_get(ep.sina_quote + QStringLiteral("/list=") + symbols.join(QLatin1Char(',')), 6, deadline, 2,
                         ep.sina_referer, QUOTE_REPLY_MAX_BYTES));
}

} // namespace

std::optional<QuoteMap> _market_quotes_chain_stocks(const QStringList& batch, double budget)
{
    const std::vector<MarketAttempt<QuoteMap>> attempts = {
        {QStringLiteral("tencent"), [&](MarketTimePoint dl) { return fetch_quotes_tencent(batch, dl); }},
        {QStringLiteral("eastmoney"), [&](MarketTimePoint dl) { return fetch_quotes_eastmoney(batch, dl); }},
        {QStringLiteral("sina"), [&](MarketTimePoint dl) { return fetch_quotes_sina(batch, dl); }},
    };
    std::optional<QuoteMap> map = _market_chain(QStringLiteral("quote"), attempts, budget);
    if (map)
        file_under_requested_keys(*map, batch);
    return map;
}

std::optional<QuoteMap> _market_quotes_futures_chain(const QStringList& chunk, double budget)
{
    const auto step = [&](MarketTimePoint dl) -> std::optional<QuoteMap> {
        QStringList symbols;
        for (const QString& key : chunk) {
            const QString symbol = _market_fut_symbol(key);
            if (!symbol.isEmpty())
                symbols << QStringLiteral("nf_") + symbol;
        }
        if (symbols.isEmpty())
            return std::nullopt;
        const MarketEndpoints ep = MarketEndpoints::current();
        return _parse_quotes_sina_futures(
            _market_http_get(ep.sina_quote + QStringLiteral("/list=") + symbols.join(QLatin1Char(',')), 6, dl, 2,
                             ep.sina_referer, QUOTE_REPLY_MAX_BYTES));
    };
    return _market_chain(QStringLiteral("quote"),
                         std::vector<MarketAttempt<QuoteMap>>{{QStringLiteral("sina_futures"), step}}, budget);
}

std::optional<QuoteMap> _market_quotes_chain(const QStringList& batch, double budget, double futures_budget)
{
    QStringList futures;
    QStringList stocks;
    for (const QString& key : batch) {
        // A key that is not plain letters, digits and "_" goes into no URL.
        if (!market_key_is_safe(key))
            continue;
        (_market_is_futures(key) ? futures : stocks) << key;
    }
    QuoteMap out;
    if (!stocks.isEmpty())
        if (auto map = _market_quotes_chain_stocks(stocks, budget))
            out.insert(map->begin(), map->end());
    if (!futures.isEmpty() && !http_aborted())
        if (auto map = _market_quotes_futures_chain(futures, futures_budget))
            for (auto& [key, quote] : *map)
                out[key] = quote;
    if (out.empty())
        return std::nullopt;
    return out;
}

QuoteMap market_fetch_quotes(const QStringList& keys, double budget, double futures_budget)
{
    QStringList wanted;
    for (const QString& key : keys)
        if (!key.isEmpty())
            wanted << key;
    if (wanted.isEmpty())
        return {};
    FetchFailureCauses causes;
    QuoteMap result;
    for (qsizetype start = 0; start < wanted.size() && !http_aborted(); start += MARKET_QUOTE_BATCH) {
        if (auto map = _market_quotes_chain(wanted.mid(start, MARKET_QUOTE_BATCH), budget, futures_budget))
            for (auto& [key, quote] : *map)
                result[key] = quote;
    }
    if (result.empty())
        throw std::runtime_error(causes.after(QString::fromUtf8(MARKET_NO_QUOTES_ERROR)).toStdString());
    return result;
}

} // namespace brindle
