#pragma once
// Turning the replies of the four public holiday services into a HolidayMap
// ("YYYY-MM-DD" -> "休" day off / "班" make-up working day). Each parser reads
// the shape its service answers with; checked_year_marks then keeps only
// real dates of the requested year with one of the two marks, so nothing
// else a service sends ever reaches the holiday cache.
#include "Calendar/core/json_io.h"

#include <QString>

namespace brindle::holiday_sources {

// Insertion-ordered JSON object of date text -> mark text.
using HolidayMap = Json;

// The community holiday API: {"holiday": {"10-01": {"holiday": true, ...}}}.
// Throws when the body is not JSON or an object is something else.
HolidayMap parse_tencent_reply(const QString& body, int year);

// A holiday-cn file: {"days": [{"date": "...", "isOffDay": true}, ...]}.
// Throws when the body is not JSON or its top value is not an object.
HolidayMap parse_holidaycn_reply(const QString& body);

// The portal's calendar answer, whose shape is undocumented: a tolerant walk
// over at most seven levels and the first 400 elements of each list. Throws
// when the body is not JSON.
HolidayMap parse_baidu_reply(const QString& body, int year);
void _walk_baidu(const Json& node, int year, HolidayMap& out, int depth = 0);

// The international API: a list of {"date": "YYYY-MM-DD", ...}, days off only.
HolidayMap parse_nager_reply(const QString& body);

// The entries whose key is a valid date "YYYY-MM-DD" of `year` and whose
// value is "休" or "班", in their order; everything else is dropped.
HolidayMap checked_year_marks(const HolidayMap& marks, int year);

} // namespace brindle::holiday_sources
