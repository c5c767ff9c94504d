#include "Calendar/core/date_text.h"

namespace brindle {
namespace {

// Reads `min`..`max` ASCII digits at `pos`; advances `pos`. -1 when there are too few.
int read_number(const QString& text, qsizetype& pos, int min_digits, int max_digits)
{
    int value = 0;
    int digits = 0;
    while (pos < text.size() && digits < max_digits) {
        const char16_t c = text[pos].unicode();
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
        ++digits;
        ++pos;
    }
    return digits >= min_digits ? value : -1;
}

bool expect(const QString& text, qsizetype& pos, char16_t c)
{
    if (pos >= text.size() || text[pos].unicode() != c)
        return false;
    ++pos;
    return true;
}

// "YYYY-M-D" with one or two digits for month and day, from `pos` on.
std::optional<QDate> read_date(const QString& text, qsizetype& pos)
{
    const int year = read_number(text, pos, 4, 4);
    if (year < 0 || !expect(text, pos, u'-'))
        return std::nullopt;
    const int month = read_number(text, pos, 1, 2);
    if (month < 0 || !expect(text, pos, u'-'))
        return std::nullopt;
    const int day = read_number(text, pos, 1, 2);
    if (day < 0 || !QDate::isValid(year, month, day))
        return std::nullopt;
    return QDate(year, month, day);
}

} // namespace

std::optional<QDate> parse_ymd(const QString& text)
{
    qsizetype pos = 0;
    const auto date = read_date(text, pos);
    if (!date || pos != text.size())
        return std::nullopt;
    return date;
}

std::optional<DateMinute> parse_ymd_hm(const QString& text)
{
    qsizetype pos = 0;
    const auto date = read_date(text, pos);
    if (!date || !expect(text, pos, u' '))
        return std::nullopt;
    const int hour = read_number(text, pos, 1, 2);
    if (hour < 0 || !expect(text, pos, u':'))
        return std::nullopt;
    const int minute = read_number(text, pos, 1, 2);
    if (minute < 0 || pos != text.size() || !QTime::isValid(hour, minute, 0))
        return std::nullopt;
    return DateMinute{*date, hour, minute};
}

QString format_ymd(const QDate& date)
{
    // Built by hand: the month grid and the task lookup format dates in tight loops.
    const int year = date.year();
    if (year < 0 || year > 9999)
        return QStringLiteral("%1-%2-%3")
            .arg(year)
            .arg(date.month(), 2, 10, QLatin1Char('0'))
            .arg(date.day(), 2, 10, QLatin1Char('0'));
    const char16_t text[10] = {char16_t(u'0' + year / 1000),
                               char16_t(u'0' + year / 100 % 10),
                               char16_t(u'0' + year / 10 % 10),
                               char16_t(u'0' + year % 10),
                               u'-',
                               char16_t(u'0' + date.month() / 10),
                               char16_t(u'0' + date.month() % 10),
                               u'-',
                               char16_t(u'0' + date.day() / 10),
                               char16_t(u'0' + date.day() % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QString format_hm(const QTime& time)
{
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString format_ymd_hms(const QDateTime& when)
{
    return format_ymd(when.date()) + QLatin1Char(' ') + format_hm(when.time())
        + QStringLiteral(":%1").arg(when.time().second(), 2, 10, QLatin1Char('0'));
}

int weekday_mon0(const QDate& date)
{
    return date.dayOfWeek() - 1;
}

} // namespace brindle
