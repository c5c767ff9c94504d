#include "Calendar/core/lunar_day_texts.h"

#include "Calendar/core/console_diagnostic.h"
#include "Calendar/core/festival_tables.h"
#include "Calendar/core/lunar_calendar.h"

#include <atomic>

namespace brindle {
namespace {

std::atomic<bool> g_has_zh_date{true};

// Converts one Gregorian day; on failure fills `error` with the reason.
std::optional<LunarDate> convert(const QDate& date, QString& error)
{
    if (!date.isValid()) {
        error = QStringLiteral("公历日期无效");
        return std::nullopt;
    }
    auto lunar = LunarCalendar::from_solar(date);
    if (!lunar) {
        error =
            QStringLiteral("超出农历转换范围 (%1 至 %2)")
                .arg(LunarCalendar::first_day().toString(Qt::ISODate), LunarCalendar::last_day().toString(Qt::ISODate));
    }
    return lunar;
}

void print_failure(const char* prefix, int year, int month, int day, const QString& error)
{
    print_diagnostic_line(QStringLiteral("%1 (%2-%3-%4): %5")
                              .arg(QString::fromUtf8(prefix), QString::number(year), QString::number(month),
                                   QString::number(day), error));
}

QDate make_date(int year, int month, int day)
{
    return QDate::isValid(year, month, day) ? QDate(year, month, day) : QDate();
}

} // namespace

bool has_zh_date()
{
    return g_has_zh_date.load(std::memory_order_relaxed);
}

void set_has_zh_date(bool present)
{
    g_has_zh_date.store(present, std::memory_order_relaxed);
}

QString get_lunar_day_only(int year, int month, int day)
{
    if (!has_zh_date())
        return {};
    QString error;
    const auto lunar = convert(make_date(year, month, day), error);
    if (!lunar) {
        print_failure("农历转换失败", year, month, day, error);
        return {};
    }
    // A leap month shows the name of the month it repeats, without a mark.
    return lunar->day == 1 ? lunar_month_name(lunar->month) : lunar_day_name(lunar->day);
}

QString get_lunar_festival(int year, int month, int day)
{
    if (!has_zh_date())
        return {};
    const QDate date = make_date(year, month, day);
    QString error;
    const auto lunar = convert(date, error);
    if (!lunar) {
        print_failure("农历节日转换失败", year, month, day, error);
        return {};
    }
    QString name = lunar_festival_name(lunar->month, lunar->day);
    if (!name.isEmpty())
        return name;
    if (lunar->month != 12)
        return {};
    // The eve is the last day of the twelfth month, whatever its length; a day
    // followed by a leap twelfth month is not.
    const auto next = convert(date.addDays(1), error);
    if (!next) {
        print_failure("农历节日转换失败", year, month, day, error);
        return {};
    }
    return next->month != 12 ? QStringLiteral("除夕") : QString();
}

} // namespace brindle
