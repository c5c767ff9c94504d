#include "Calendar/marketdata/market_endpoints.h"

#include <QFile>

#include <mutex>
#include <optional>

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/json_io.h"

namespace brindle {

namespace {

std::mutex g_endpoints_mutex;
std::optional<MarketEndpoints> g_endpoints;

struct EndpointField {
    const char* name;
    QString MarketEndpoints::*member;
};

const EndpointField kEndpointFields[] = {
    {"tencent_quote_utf8", &MarketEndpoints::tencent_quote_utf8},
    {"tencent_quote", &MarketEndpoints::tencent_quote},
    {"tencent_chart", &MarketEndpoints::tencent_chart},
    {"tencent_chart_web", &MarketEndpoints::tencent_chart_web},
    {"tencent_fq_proxy", &MarketEndpoints::tencent_fq_proxy},
    {"tencent_search", &MarketEndpoints::tencent_search},
    {"eastmoney_quote", &MarketEndpoints::eastmoney_quote},
    {"eastmoney_history", &MarketEndpoints::eastmoney_history},
    {"sina_quote", &MarketEndpoints::sina_quote},
    {"sina_quotes", &MarketEndpoints::sina_quotes},
    {"sina_futures", &MarketEndpoints::sina_futures},
    {"eastmoney_referer", &MarketEndpoints::eastmoney_referer},
    {"sina_referer", &MarketEndpoints::sina_referer},
};

// Only http(s) bases are taken from the file, so an edited file cannot turn
// a request into something else than a web request.
bool endpoint_base_usable(const QString& base)
{
    return base.startsWith(QLatin1String("https://")) || base.startsWith(QLatin1String("http://"));
}

MarketEndpoints endpoints_with_file_overrides()
{
    MarketEndpoints e = MarketEndpoints::defaults();
    try {
        const QString path = data_file(QStringLiteral("market_endpoints.json"));
        if (!QFile::exists(path))
            return e;
        const Json doc = load_json(path, Json::object());
        if (!doc.is_object())
            return e;
        for (const EndpointField& f : kEndpointFields) {
            const auto it = doc.find(f.name);
            if (it == doc.end() || !it->is_string())
                continue;
            QString base = QString::fromStdString(it->get<std::string>()).trimmed();
            while (base.endsWith(QLatin1Char('/')))
                base.chop(1);
            if (endpoint_base_usable(base))
                e.*(f.member) = base;
        }
    } catch (const std::exception&) {
        // An unreadable file leaves the public services in place.
        _log_exc(QStringLiteral("endpoints_with_file_overrides"));
    }
    return e;
}

} // namespace

MarketEndpoints MarketEndpoints::defaults()
{
    MarketEndpoints e;
    e.tencent_quote_utf8 = QStringLiteral("https://qt.gtimg.cn");
    e.tencent_quote = QStringLiteral("https://qt.gtimg.cn");
    e.tencent_chart = QStringLiteral("https://ifzq.gtimg.cn");
    e.tencent_chart_web = QStringLiteral("https://web.ifzq.gtimg.cn");
    e.tencent_fq_proxy = QStringLiteral("https://proxy.finance.qq.com");
    e.tencent_search = QStringLiteral("https://smartbox.gtimg.cn");
    e.eastmoney_quote = QStringLiteral("https://push2.eastmoney.com");
    e.eastmoney_history = QStringLiteral("https://push2his.eastmoney.com");
    e.sina_quote = QStringLiteral("https://hq.sinajs.cn");
    e.sina_quotes = QStringLiteral("https://quotes.sina.cn");
    e.sina_futures = QStringLiteral("https://stock2.finance.sina.com.cn");
    e.eastmoney_referer = QStringLiteral("https://quote.eastmoney.com");
    e.sina_referer = QStringLiteral("https://finance.sina.com.cn");
    return e;
}

MarketEndpoints MarketEndpoints::all_at(const QString& base)
{
    MarketEndpoints e;
    for (const EndpointField& f : kEndpointFields)
        e.*(f.member) = base;
    return e;
}

MarketEndpoints MarketEndpoints::current()
{
    {
        std::lock_guard lock(g_endpoints_mutex);
        if (g_endpoints)
            return *g_endpoints;
    }
    // Read outside the lock; two first readers read the same file.
    MarketEndpoints loaded = endpoints_with_file_overrides();
    std::lock_guard lock(g_endpoints_mutex);
    if (!g_endpoints)
        g_endpoints = std::move(loaded);
    return *g_endpoints;
}

void MarketEndpoints::set_current(const MarketEndpoints& endpoints)
{
    std::lock_guard lock(g_endpoints_mutex);
    g_endpoints = endpoints;
}

void MarketEndpoints::reset_current()
{
    std::lock_guard lock(g_endpoints_mutex);
    g_endpoints.reset();
}

} // namespace brindle
