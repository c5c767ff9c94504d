#include "market/market_code.h"

#include <QRegularExpression>

namespace brindle {

std::optional<QString> _market_normalize_code(const QString& text)
{
    QString s = text.trimmed().toLower();
    if (s.isEmpty())
        return std::nullopt;
    s.remove(QLatin1Char('.'));
    if (s.startsWith(QLatin1String("nf_")))
        s = s.mid(3);

    static const QRegularExpression futures(QStringLiteral("^(if|ih|ic|im)[0-9]{1,4}$"));
    static const QRegularExpression prefixed(QStringLiteral("^(sh|sz|bj|hk)[0-9]"));
    static const QRegularExpression six_digits(QStringLiteral("^[0-9]{6}$"));
    if (futures.match(s).hasMatch())
        return QStringLiteral("nf_") + s.toUpper();
    if (prefixed.match(s).hasMatch())
        return s;
    if (!six_digits.match(s).hasMatch())
        return std::nullopt;
    const QChar first = s.front();
    if (first == QLatin1Char('6'))
        return QStringLiteral("sh") + s;
    if (first == QLatin1Char('0') || first == QLatin1Char('3'))
        return QStringLiteral("sz") + s;
    if (first == QLatin1Char('8') || s.startsWith(QLatin1String("43")))
        return QStringLiteral("bj") + s;
    return QStringLiteral("sh") + s;
}

} // namespace brindle
