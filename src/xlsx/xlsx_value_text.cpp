#include "xlsx/xlsx_value_text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace brindle {

namespace {

QString xlsx_text_fraction(int ms)
{
    return ms ? QStringLiteral(".%1").arg(ms * 1000, 6, 10, QLatin1Char('0')) : QString();
}

QString xlsx_text_duration(double days)
{
    if (!std::isfinite(days))
        return QString::number(days);
    long long us = std::llround(days * 86400e6);
    constexpr long long kDay = 86400LL * 1000000;
    long long whole_days = us / kDay;
    long long rest = us % kDay;
    if (rest < 0) {
        rest += kDay;
        --whole_days;
    }
    const long long secs = rest / 1000000;
    const long long micros = rest % 1000000;
    QString out;
    if (whole_days != 0)
        out = QStringLiteral("%1 day%2, ").arg(whole_days).arg(std::llabs(whole_days) == 1 ? "" : "s");
    out += QStringLiteral("%1:%2:%3")
               .arg(secs / 3600)
               .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
               .arg(secs % 60, 2, 10, QLatin1Char('0'));
    if (micros)
        out += QStringLiteral(".%1").arg(micros, 6, 10, QLatin1Char('0'));
    return out;
}

} // namespace

QString xlsx_float_text(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const auto e_at = sci.find('e');
    const int exponent = std::stoi(sci.substr(e_at + 1));
    if (exponent < -4 || exponent >= 16)
        return QString::fromStdString(sci);
    std::string mantissa = sci.substr(0, e_at);
    const bool negative = mantissa.front() == '-';
    if (negative)
        mantissa.erase(0, 1);
    std::string digits;
    for (char ch : mantissa)
        if (ch != '.')
            digits.push_back(ch);
    const int point = exponent + 1;
    std::string out;
    if (point <= 0)
        out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    else if (point >= static_cast<int>(digits.size()))
        out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0') + ".0";
    else
        out = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    return QString::fromStdString((negative ? "-" : "") + out);
}

QString xlsx_value_text(const XlsxValue& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return QString::number(*integer);
    if (const auto* number = std::get_if<double>(&value))
        return xlsx_float_text(*number);
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag ? QStringLiteral("True") : QStringLiteral("False");
    if (const auto* when = std::get_if<QDateTime>(&value))
        return when->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + xlsx_text_fraction(when->time().msec());
    if (const auto* time = std::get_if<QTime>(&value))
        return time->toString(QStringLiteral("HH:mm:ss")) + xlsx_text_fraction(time->msec());
    if (const auto* span = std::get_if<XlsxDuration>(&value))
        return xlsx_text_duration(span->days);
    return QString();
}

} // namespace brindle
