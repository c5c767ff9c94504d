#include "Calendar/marketdata/market_number.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace brindle {

namespace {

bool market_number_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view market_number_trim(std::string_view s)
{
    while (!s.empty() && market_number_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && market_number_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<double> MarketNumber::parse(std::string_view text)
{
    text = market_number_trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == ' ')
        return std::nullopt;
    // from_chars also reads "inf" and "nan"; those are no prices.
    const char first = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
    if (!(first >= '0' && first <= '9') && first != '.')
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> MarketNumber::parse(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return parse(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

std::optional<double> MarketNumber::from_json(const nlohmann::ordered_json& value)
{
    if (value.is_number()) {
        const double d = value.get<double>();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        if (s.empty() || s == "-")
            return std::nullopt;
        return parse(std::string_view(s));
    }
    return std::nullopt;
}

QString MarketNumber::fixed2(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return QString::fromLatin1(buf);
}

std::optional<long long> MarketNumber::count(const nlohmann::ordered_json& value)
{
    if (value.is_number_integer())
        return value.get<long long>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 9e18)
            return std::nullopt;
        return static_cast<long long>(std::trunc(d));
    }
    if (value.is_string()) {
        std::string_view s = market_number_trim(value.get_ref<const std::string&>());
        if (!s.empty() && s.front() == '+')
            s.remove_prefix(1);
        long long n = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (s.empty() || ec != std::errc() || end != s.data() + s.size())
            return std::nullopt;
        return n;
    }
    return std::nullopt;
}

std::optional<double> _market_num(const nlohmann::ordered_json& value)
{
    return MarketNumber::from_json(value);
}

} // namespace brindle
