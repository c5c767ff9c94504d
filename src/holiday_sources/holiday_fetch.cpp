#include "holiday_sources/holiday_fetch.h"

#include "holiday_sources/holiday_choices.h"
#include "net_ssl/http/fetch_failure_causes.h"
#include "net_ssl/net_failure_text.h"

#include <map>

namespace brindle::holiday_sources {
namespace {

using Fetcher = HolidayMap (*)(int, const HttpGet&, const HolidayEndpoints&);

const std::map<QString, Fetcher>& _fetchers()
{
    static const std::map<QString, Fetcher> table{
        {QStringLiteral("tencent"), &_fetch_tencent},
        {QStringLiteral("baidu"), &_fetch_baidu},
        {QStringLiteral("holidaycn"), &_fetch_holidaycn},
        {QStringLiteral("nager"), &_fetch_nager},
    };
    return table;
}

const QString kCauseKind = QStringLiteral("holiday");

// A failed request leaves its cause for the refresh's report.
QString get(const HttpGet& http_get, const QString& url)
{
    try {
        return http_get(url, HOLIDAY_HTTP_TIMEOUT_S, std::nullopt, 2, QString());
    } catch (const std::exception& e) {
        FetchFailureCauses::note_failure(kCauseKind, url, QString::fromStdString(net_failure_text(e)));
        throw;
    }
}

} // namespace

const QStringList& _auto_order()
{
    static const QStringList order{QStringLiteral("tencent"), QStringLiteral("holidaycn"), QStringLiteral("baidu"),
                                   QStringLiteral("nager")};
    return order;
}

HolidayMap _fetch_tencent(int year, const HttpGet& http_get, const HolidayEndpoints& endpoints)
{
    return checked_year_marks(parse_tencent_reply(get(http_get, endpoints.tencent_year_url(year)), year), year);
}

HolidayMap _fetch_holidaycn(int year, const HttpGet& http_get, const HolidayEndpoints& endpoints)
{
    for (const QString& url : endpoints.holidaycn_mirror_urls(year)) {
        try {
            HolidayMap marks = checked_year_marks(parse_holidaycn_reply(get(http_get, url)), year);
            if (!marks.empty())
                return marks;
        } catch (const std::exception&) {
            // This mirror failed; the next one may still answer. Like the
            // other sources, an unreachable or garbled mirror is the normal
            // offline case and leaves no log entry.
        }
    }
    return Json::object();
}

HolidayMap _fetch_baidu(int year, const HttpGet& http_get, const HolidayEndpoints& endpoints)
{
    try {
        return checked_year_marks(parse_baidu_reply(get(http_get, endpoints.baidu_calendar_url(year)), year), year);
    } catch (...) {
        return Json::object();
    }
}

HolidayMap _fetch_nager(int year, const HttpGet& http_get, const HolidayEndpoints& endpoints)
{
    try {
        return checked_year_marks(parse_nager_reply(get(http_get, endpoints.nager_year_url(year))), year);
    } catch (...) {
        return Json::object();
    }
}

YearFetch fetch_year(int year, const QString& source, const HttpGet& http_get, const HolidayEndpoints& endpoints)
{
    const QString src = source_keys().contains(source) ? source : QStringLiteral("auto");
    if (src == QLatin1String("local"))
        return {Json::object(), QStringLiteral("local")};
    const QStringList keys = src == QLatin1String("auto") ? _auto_order() : QStringList{src};
    for (const QString& key : keys) {
        const auto fetcher = _fetchers().find(key);
        if (fetcher == _fetchers().end() || !http_get)
            continue;
        HolidayMap marks;
        FetchFailureCauses source_causes;
        try {
            marks = fetcher->second(year, http_get, endpoints);
        } catch (...) {
            // a source that fails counts as empty
        }
        if (!marks.empty())
            return {std::move(marks), key};
        // Answered, yet no valid mark of the year came out of it.
        if (source_causes.text().isEmpty())
            FetchFailureCauses::note_failure(kCauseKind, key, QString::fromUtf8(NET_UNREADABLE_ANSWER));
    }
    return {};
}

} // namespace brindle::holiday_sources
