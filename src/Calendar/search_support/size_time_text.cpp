#include "Calendar/search_support/size_time_text.h"

#include <cmath>
#include <ctime>
#include <limits>

namespace brindle {

namespace size_time_text_detail {

std::optional<std::int64_t> to_integer(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return std::int64_t(std::trunc(d));
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        const qlonglong n = v.toString().trimmed().toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
        return n;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
        return v.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return std::int64_t(u);
    }
    default:
        return std::nullopt;
    }
}

// A whole text that is a decimal floating-point number.
std::optional<double> parse_number(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace size_time_text_detail

QString _format_size(std::int64_t size)
{
    if (size < 1024)
        return QString::number(size) + QStringLiteral(" B");
    double v = double(size);
    for (const char* unit : {"KB", "MB", "GB", "TB"}) {
        v /= 1024.0;
        if (v < 1024.0)
            return QString::number(v, 'f', 1) + QLatin1Char(' ') + QLatin1String(unit);
    }
    v /= 1024.0;
    return QString::number(v, 'f', 1) + QStringLiteral(" PB");
}

QString _format_size(const QVariant& size)
{
    const auto n = size_time_text_detail::to_integer(size);
    if (!n)
        return {};
    return _format_size(*n);
}

QString _format_mtime(std::optional<double> ts)
{
    if (!ts || *ts == 0.0 || !std::isfinite(*ts))
        return {};
    if (*ts > 6.7e13 || *ts < -6.7e13) // beyond any year strftime can print
        return {};
    const std::time_t t = std::time_t(std::floor(*ts));
    std::tm local{};
    if (!localtime_r(&t, &local))
        return {};
    char buf[64];
    if (std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local) == 0)
        return {};
    return QString::fromLatin1(buf);
}

double _parse_size_text(const std::optional<QString>& text)
{
    if (!text)
        return 0.0;
    QString s = text->trimmed();
    s.remove(QLatin1Char(','));
    if (s.isEmpty())
        return 0.0;
    const QString upper = s.toUpper();
    for (const auto& [unit, scale] : _SIZE_UNIT_SCALE) {
        const QLatin1String u(unit);
        if (!upper.endsWith(u))
            continue;
        const auto v = size_time_text_detail::parse_number(upper.chopped(u.size()).trimmed());
        return v ? *v * scale : 0.0;
    }
    return size_time_text_detail::parse_number(s).value_or(0.0);
}

std::int64_t _ms(double ts)
{
    if (!std::isfinite(ts))
        return 0;
    const double ms = std::trunc(ts * 1000.0);
    if (std::fabs(ms) >= 9.2e18)
        return 0;
    return std::int64_t(ms);
}

std::int64_t _ms(const QVariant& ts)
{
    bool ok = false;
    const double d = ts.typeId() == QMetaType::QString ? ts.toString().trimmed().toDouble(&ok) : ts.toDouble(&ok);
    if (!ok || !ts.isValid())
        return 0;
    return _ms(d);
}

} // namespace brindle
