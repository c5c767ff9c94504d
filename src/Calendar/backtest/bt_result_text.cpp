#include "Calendar/backtest/bt_result_text.h"

#include <cmath>

#include "Calendar/backtest/bt_record_values.h"

namespace brindle {

namespace {

bool bt_text_absent(const Json& value)
{
    return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
}

QString bt_fixed(double v, int decimals)
{
    return QString::asprintf("%.*f", decimals, v);
}

bool bt_all_digits(const QString& text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

QString bt_whole_text(double v)
{
    const double nearest = std::nearbyint(v);
    if (std::fabs(v - nearest) > 1e-9 || !std::isfinite(v))
        return bt_fixed(v, 2);
    return QString::asprintf("%.0f", nearest == 0.0 ? 0.0 : nearest);
}

QString bt_signed_text(double v)
{
    return QString::asprintf("%+.2f", v);
}

QString bt_three_text(double v)
{
    return QString::asprintf("%.3f", v);
}

QString _q(const Json& value)
{
    const std::optional<double> f = bt_to_double(value);
    if (!f || !std::isfinite(*f))
        return bt_value_text(value);
    const double nearest = std::nearbyint(*f);
    if (std::fabs(*f - nearest) < 1e-9)
        return QString::asprintf("%.0f", nearest == 0.0 ? 0.0 : nearest);
    return bt_fixed(*f, 2);
}

QString _fmt_time(const Json& value)
{
    QString s = bt_value_text(value);
    s.remove(QLatin1Char('-'));
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char(':'));
    if (s.size() >= 12 && bt_all_digits(s))
        return s.left(8) + QLatin1Char(' ') + s.mid(8, 2) + QLatin1Char(':') + s.mid(10, 2);
    if (s.size() >= 8 && bt_all_digits(s))
        return s.left(8) + QStringLiteral(" 00:00");
    return s;
}

QString _money(const Json& value)
{
    if (bt_text_absent(value))
        return bt_dash();
    const std::optional<double> f = bt_to_double(value);
    return f ? bt_fixed(*f, 2) : bt_dash();
}

QString bt_position_text(const Json& asset, const Json& pos)
{
    if (bt_text_absent(asset) || bt_text_absent(pos))
        return bt_dash();
    const std::optional<double> a = bt_to_double(asset);
    const std::optional<double> p = bt_to_double(pos);
    if (!a || !p)
        return bt_dash();
    const double share = *a != 0.0 ? *p / *a * 100.0 : 0.0;
    return bt_fixed(share, 2) + QLatin1Char('%');
}

} // namespace brindle
