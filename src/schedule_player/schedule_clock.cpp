#include "schedule_player/schedule_clock.h"

#include "schedule_mode/decimal_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brindle::schedule_player {

namespace schedule_clock_detail {

QString text_of(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Python's str.strip(): every Unicode space, the ideographic one included.
QString strip_unicode_spaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].isSpace())
        ++begin;
    while (end > begin && text[end - 1].isSpace())
        --end;
    return text.mid(begin, end - begin);
}

const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace schedule_clock_detail

std::optional<std::vector<long long>> integer_pieces(const QString& text)
{
    std::vector<long long> values;
    for (const QString& piece : text.split(QLatin1Char(':'))) {
        const auto value = schedule_mode::read_decimal_integer(piece);
        if (!value)
            return std::nullopt;
        // Far past any real position; keeps the sums below from overflowing.
        constexpr long long bound = 1'000'000'000'000LL;
        values.push_back(std::clamp(*value, -bound, bound));
    }
    return values;
}

int minute_of_day(const Json& hhmm)
{
    const QString text = schedule_clock_detail::text_of(hhmm);
    if (text.isEmpty())
        return -1;
    const auto pieces = integer_pieces(text);
    if (!pieces || pieces->size() != 2)
        return -1;
    const long long hours = (*pieces)[0];
    const long long minutes = (*pieces)[1];
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        return -1;
    return static_cast<int>(hours * 60 + minutes);
}

int now_minute(const std::optional<QDateTime>& now)
{
    const QTime t = now.value_or(QDateTime::currentDateTime()).time();
    return t.hour() * 60 + t.minute();
}

QString day_key(const std::optional<QDateTime>& now)
{
    return now.value_or(QDateTime::currentDateTime()).date().toString(QStringLiteral("yyyy-MM-dd"));
}

int weekday_of(const QDateTime& now)
{
    return now.date().dayOfWeek() - 1;
}

std::optional<ActiveSlot> active_slot(const ScheduleConfig& cfg, int weekday, int minutes)
{
    using namespace schedule_clock_detail;
    if (weekday < 0 || weekday > 6 || minutes < 0)
        return std::nullopt;
    const Json* rows = member(cfg, "rows");
    if (!rows || !rows->is_array())
        return std::nullopt;
    const std::string day = std::to_string(weekday);
    for (std::size_t ri = 0; ri < rows->size(); ++ri) {
        const Json& row = (*rows)[ri];
        const Json* name = member(row, "name");
        if (!name || strip_unicode_spaces(text_of(*name)).isEmpty())
            continue;
        const Json* weekdays = member(row, "weekdays");
        const Json* day_slots = weekdays ? member(*weekdays, day.c_str()) : nullptr;
        if (!day_slots || !day_slots->is_array())
            continue;
        for (std::size_t si = 0; si < day_slots->size(); ++si) {
            const Json& entry = (*day_slots)[si];
            const Json* start_text = member(entry, "start");
            const Json* end_text = member(entry, "end");
            const int start = start_text ? minute_of_day(*start_text) : -1;
            const int end = end_text ? minute_of_day(*end_text) : -1;
            if (start >= 0 && end > start && start <= minutes && minutes < end)
                return ActiveSlot{static_cast<int>(ri), static_cast<int>(si), &entry, &row};
        }
    }
    return std::nullopt;
}

std::optional<SlotKey> slot_key(const QDateTime& now, const std::optional<ActiveSlot>& active)
{
    if (!active)
        return std::nullopt;
    return SlotKey{day_key(now), active->row, active->slot};
}

QString format_pos(double sec)
{
    long long s = 0;
    if (std::isfinite(sec)) {
        const double whole = std::trunc(sec);
        if (whole > 0)
            s = whole >= 9.2e18 ? std::numeric_limits<long long>::max() : static_cast<long long>(whole);
    }
    return QStringLiteral("%1:%2").arg(s / 3600, 2, 10, QLatin1Char('0')).arg((s % 3600) / 60, 2, 10, QLatin1Char('0'));
}

QString format_pos(const Json& sec)
{
    if (sec.is_number())
        return format_pos(sec.get<double>());
    if (sec.is_boolean())
        return format_pos(sec.get<bool>() ? 1.0 : 0.0);
    return format_pos(0.0);
}

int parse_pos(const QString& text)
{
    const auto pieces = integer_pieces(text.trimmed());
    if (!pieces || (pieces->size() != 2 && pieces->size() != 3))
        return 0;
    long long total = (*pieces)[0] * 3600 + (*pieces)[1] * 60;
    if (pieces->size() == 3)
        total += (*pieces)[2];
    if (total <= 0)
        return 0;
    return total > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(total);
}

int parse_pos(const Json& text)
{
    return parse_pos(schedule_clock_detail::text_of(text));
}

} // namespace brindle::schedule_player
