#include "Calendar/core/hardcoded_holidays.h"

#include "Calendar/core/date_text.h"

#include <QDate>
#include <algorithm>

namespace brindle {
namespace {

struct Span {
    int year, first_month, first_day, last_month, last_day;
    const char* mark;
};

// Inclusive ranges as announced for each year.
// clang-format off
const Span kSpans[] = {
    {2025, 1, 1, 1, 1, "休"},   {2025, 1, 28, 2, 4, "休"}, {2025, 4, 4, 4, 6, "休"},
    {2025, 5, 1, 5, 5, "休"},   {2025, 5, 31, 6, 2, "休"}, {2025, 10, 1, 10, 8, "休"},
    {2025, 1, 26, 1, 26, "班"}, {2025, 2, 8, 2, 8, "班"},  {2025, 4, 27, 4, 27, "班"},
    {2025, 9, 28, 9, 28, "班"}, {2025, 10, 11, 10, 11, "班"},
    {2026, 1, 1, 1, 3, "休"},   {2026, 2, 15, 2, 23, "休"}, {2026, 4, 4, 4, 6, "休"},
    {2026, 5, 1, 5, 5, "休"},   {2026, 6, 19, 6, 21, "休"}, {2026, 9, 25, 9, 27, "休"},
    {2026, 10, 1, 10, 7, "休"},
    {2026, 1, 4, 1, 4, "班"},   {2026, 2, 14, 2, 14, "班"}, {2026, 2, 28, 2, 28, "班"},
    {2026, 5, 9, 5, 9, "班"},   {2026, 9, 20, 9, 20, "班"}, {2026, 10, 10, 10, 10, "班"},
};
// clang-format on

std::vector<std::pair<QString, QString>> build()
{
    std::vector<std::pair<QString, QString>> table;
    for (const Span& span : kSpans) {
        const QDate last(span.year, span.last_month, span.last_day);
        for (QDate day(span.year, span.first_month, span.first_day); day <= last; day = day.addDays(1))
            table.emplace_back(format_ymd(day), QString::fromUtf8(span.mark));
    }
    std::sort(table.begin(), table.end());
    return table;
}

} // namespace

const std::vector<std::pair<QString, QString>>& hardcoded_holidays()
{
    static const auto table = build();
    return table;
}

} // namespace brindle
