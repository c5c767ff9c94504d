// A holiday service's reply: the first byte picks the service (and a year
// near today's), the rest is the body. Every parser's marks then pass the
// check that keeps the holiday cache clean. A parser may refuse a body by
// throwing: the fetch catches every exception and tries the next service.
#include "holiday_sources/holiday_reply_parsers.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    using namespace brindle::holiday_sources;
    if (size == 0)
        return 0;
    const int year = 2024 + (data[0] >> 2) % 4;
    const QString body = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    try {
        HolidayMap marks;
        switch (data[0] % 4) {
        case 0:
            marks = parse_tencent_reply(body, year);
            break;
        case 1:
            marks = parse_holidaycn_reply(body);
            break;
        case 2:
            marks = parse_baidu_reply(body, year);
            break;
        default:
            marks = parse_nager_reply(body);
            break;
        }
        checked_year_marks(marks, year);
    } catch (const std::exception&) {
        // A refused body.
    }
    return 0;
}
