#include "Calendar/marketdata/market_keys.h"

#include <algorithm>

namespace brindle {

namespace {

bool market_keys_digit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool market_keys_ascii_alnum(QChar c)
{
    return market_keys_digit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

QString market_keys_digits(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (market_keys_digit(c))
            out.append(c);
    return out;
}

} // namespace

bool _market_is_futures(const QString& key)
{
    return key.trimmed().toLower().startsWith(QLatin1String("nf_"));
}

QString _market_fut_symbol(const QString& key)
{
    QString s = key.trimmed();
    if (s.toLower().startsWith(QLatin1String("nf_")))
        s = s.mid(3);
    QString out;
    for (QChar c : s)
        if (market_keys_ascii_alnum(c))
            out.append(c);
    return out.toUpper();
}

std::pair<QString, QString> _market_split_code(const QString& key)
{
    const QString s = key.trimmed().toLower();
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString market = s.left(dot);
        const QString code = market_keys_digits(s.mid(dot + 1)).right(6);
        return {market == QLatin1String("1") ? QStringLiteral("sh") : QStringLiteral("sz"), code};
    }
    if (s.size() == 8) {
        const QString prefix = s.left(2);
        const QString rest = s.mid(2);
        const bool six_digits = std::all_of(rest.begin(), rest.end(), market_keys_digit);
        if (six_digits
            && (prefix == QLatin1String("sh") || prefix == QLatin1String("sz") || prefix == QLatin1String("bj")))
            return {prefix, rest};
    }
    const QString digits = market_keys_digits(s).right(6);
    if (digits.size() < 6)
        return {};
    const QChar first = digits.front();
    const bool shanghai = first == QLatin1Char('5') || first == QLatin1Char('6') || first == QLatin1Char('8')
        || first == QLatin1Char('9');
    return {shanghai ? QStringLiteral("sh") : QStringLiteral("sz"), digits};
}

QString _market_secid(const QString& key)
{
    const auto [prefix, code] = _market_split_code(key);
    if (code.isEmpty())
        return {};
    return (prefix == QLatin1String("sh") ? QStringLiteral("1.") : QStringLiteral("0.")) + code;
}

QString _market_sina_symbol(const QString& key)
{
    const auto [prefix, code] = _market_split_code(key);
    if (code.isEmpty())
        return {};
    return (prefix == QLatin1String("sh") ? QStringLiteral("sh") : QStringLiteral("sz")) + code;
}

std::optional<QString> _sina_jsonp_payload(const QString& raw)
{
    const qsizetype i = raw.indexOf(QLatin1String("=(["));
    const qsizetype j = raw.lastIndexOf(QLatin1String("])"));
    if (i < 0 || j <= i)
        return std::nullopt;
    return raw.mid(i + 2, j - (i + 2) + 1);
}

QString _market_dt12(const QString& text)
{
    const QString digits = market_keys_digits(text);
    return digits.size() >= 12 ? digits.left(12) : text;
}

bool market_key_is_safe(const QString& key)
{
    if (key.isEmpty())
        return false;
    for (QChar c : key)
        if (!market_keys_ascii_alnum(c) && c != QLatin1Char('_'))
            return false;
    return true;
}

} // namespace brindle
