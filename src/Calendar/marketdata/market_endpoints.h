#pragma once
// Where the public market-data services live. Hosts and Referer addresses
// are settings (scheme, host and optional port, no trailing "/"); the paths
// and queries are fixed by the services and stay in the fetchers.
//
// The record in use starts with the public services; the optional file
// "market_endpoints.json" in the data folder (an object with any of the
// member names below) replaces single entries when it is first read, and
// tests replace the whole record with set_current.
#include <QString>

namespace brindle {

struct MarketEndpoints {
    QString tencent_quote_utf8; // "/utf8/q=" quotes
    QString tencent_quote;      // "/q=" quotes
    QString tencent_chart;      // minute query, old K-lines, minute K-lines
    QString tencent_chart_web;  // its web mirror
    QString tencent_fq_proxy;   // new forward-adjusted K-lines
    QString tencent_search;     // search suggestions
    QString eastmoney_quote;    // quote list
    QString eastmoney_history;  // intraday trends and K-lines
    QString sina_quote;         // quote list, stocks and futures
    QString sina_quotes;        // minute line and K-lines
    QString sina_futures;       // futures JSONP services
    // Referers of the EastMoney and Sina requests (Tencent requests send the
    // transport's default).
    QString eastmoney_referer;
    QString sina_referer;

    static MarketEndpoints defaults();
    // Every entry set to `base` (a local test server), Referers included.
    static MarketEndpoints all_at(const QString& base);

    // The record in use: the defaults, overlaid once by the data folder's
    // "market_endpoints.json" when it exists.
    static MarketEndpoints current();
    static void set_current(const MarketEndpoints& endpoints);
    // Forget the record in use; the next current() reads the file again.
    static void reset_current();
};

} // namespace brindle
