#include "brindle_cloud/update_slot.h"

#include "brindle_cloud/cloud_module.h"

#include <QRandomGenerator>
#include <algorithm>

namespace brindle::cloud {
namespace {

constexpr qint64 kSlotMsPerDay = 86400000;

// Milliseconds on a clock without time zone: date and clock reading only.
qint64 slot_wall_ms(const QDate& day, const QTime& time)
{
    return day.toJulianDay() * kSlotMsPerDay + time.msecsSinceStartOfDay();
}

QDateTime slot_local_from_wall_ms(qint64 ms)
{
    const QDate day = QDate::fromJulianDay(ms / kSlotMsPerDay);
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms % kSlotMsPerDay));
    return QDateTime(day, time);
}

} // namespace

long long shared_random(long long lo, long long hi)
{
    if (hi <= lo)
        return lo;
    return lo + static_cast<long long>(QRandomGenerator::global()->bounded(static_cast<quint64>(hi - lo) + 1));
}

QDateTime auto_update_slot(std::optional<QDateTime> now, const RandomSource& rng)
{
    const QDateTime start = now.value_or(QDateTime::currentDateTime());
    const auto [start_h, end_h] = AUTO_UPDATE_WINDOW;
    QDate day = start.date();
    qint64 lo = slot_wall_ms(day, start.time());
    const int hour = start.time().hour();
    if (hour >= end_h) {
        day = day.addDays(1);
        lo = slot_wall_ms(day, QTime(start_h, 0));
    } else if (hour < start_h) {
        lo = slot_wall_ms(day, QTime(start_h, 0));
    }
    const qint64 hi = slot_wall_ms(day, QTime(end_h, 0));
    const long long span = std::max<qint64>(1, (hi - lo) / 1000);
    const long long drawn = rng ? rng(0, span - 1) : shared_random(0, span - 1);
    const long long k = std::clamp<long long>(drawn, 0, span - 1);
    return slot_local_from_wall_ms(lo + k * 1000);
}

} // namespace brindle::cloud
