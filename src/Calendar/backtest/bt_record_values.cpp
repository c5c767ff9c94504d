#include "Calendar/backtest/bt_record_values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace brindle {

namespace {

const Json& bt_record_null()
{
    static const Json null_value;
    return null_value;
}

} // namespace

const Json& bt_member(const Json& record, const char* key)
{
    if (!record.is_object())
        return bt_record_null();
    const auto it = record.find(key);
    return it == record.end() ? bt_record_null() : *it;
}

const Json& bt_element(const Json& list, std::size_t index)
{
    if (!list.is_array() || index >= list.size())
        return bt_record_null();
    return list[index];
}

std::optional<double> bt_to_double(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_boolean())
        return value.get<bool>() ? 1.0 : 0.0;
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get_ref<const std::string&>()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    // strtod also takes hexadecimal forms; a lenient decimal reader does not.
    if (bytes.contains('x') || bytes.contains('X'))
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(bytes.constData(), &end);
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return v;
}

double bt_figure(const Json& record, const char* key)
{
    const Json& v = bt_member(record, key);
    if (v.is_null() || (v.is_boolean() && !v.get<bool>()) || (v.is_string() && v.get_ref<const std::string&>().empty()))
        return 0.0;
    if (v.is_number())
        return v.get<double>();
    if (v.is_boolean())
        return 1.0;
    throw std::invalid_argument(std::string("策略记录的数值无效：") + key);
}

QString bt_value_text(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    if (value.is_number_integer())
        return value.is_number_unsigned() ? QString::number(value.get<unsigned long long>())
                                          : QString::number(value.get<long long>());
    if (value.is_number_float()) {
        const double v = value.get<double>();
        if (std::isnan(v))
            return QStringLiteral("nan");
        if (std::isinf(v))
            return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
        char buf[64];
        // Positional between 1e-4 and 1e16, as a plain number reads; else exponent form.
        const double mag = std::fabs(v);
        const bool positional = mag == 0.0 || (mag >= 1e-4 && mag < 1e16);
        const auto res = std::to_chars(buf, buf + sizeof buf, v,
                                       positional ? std::chars_format::fixed : std::chars_format::scientific);
        QString text = QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
            text += QStringLiteral(".0");
        return text;
    }
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    if (value.is_null())
        return QString();
    return QString::fromStdString(value.dump());
}

} // namespace brindle
