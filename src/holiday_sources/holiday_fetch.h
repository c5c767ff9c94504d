#pragma once
// Fetching one year of statutory days off and make-up working days from the
// public holiday services. The transport is the caller's (the market layer's
// GET in the program); a failing or empty source yields an empty map, and
// the automatic mode moves on to the next source in its own order.
#include "Calendar/core/http_getter.h"
#include "holiday_sources/holiday_endpoints.h"
#include "holiday_sources/holiday_reply_parsers.h"

#include <QString>
#include <QStringList>

namespace brindle::holiday_sources {

// Every request waits at most this long per attempt.
inline constexpr double HOLIDAY_HTTP_TIMEOUT_S = 12;

// The order of the automatic mode; it differs from the display order.
const QStringList& _auto_order();

struct YearFetch {
    HolidayMap marks = Json::object();
    QString source; // key of the source that delivered; "local"; empty when none did
};

// `source` outside the source keys counts as "auto"; "local" asks nothing.
// The marks returned are checked: dates of `year` with "休" or "班" only.
YearFetch fetch_year(int year, const QString& source, const HttpGet& http_get,
                     const HolidayEndpoints& endpoints = HolidayEndpoints());

// The four sources. Only the community API lets errors escape; the others
// answer an empty map on any failure.
HolidayMap _fetch_tencent(int year, const HttpGet& http_get, const HolidayEndpoints& endpoints);
HolidayMap _fetch_holidaycn(int year, const HttpGet& http_get, const HolidayEndpoints& endpoints);
HolidayMap _fetch_baidu(int year, const HttpGet& http_get, const HolidayEndpoints& endpoints);
HolidayMap _fetch_nager(int year, const HttpGet& http_get, const HolidayEndpoints& endpoints);

} // namespace brindle::holiday_sources
