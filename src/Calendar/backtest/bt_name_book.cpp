#include "Calendar/backtest/bt_name_book.h"

#include <QRegularExpression>
#include <QSet>

namespace brindle {

QString _bt_prefixed(const QString& code)
{
    QString s = code.trimmed().toLower();
    s.remove(QLatin1Char('.'));
    static const QRegularExpression prefixed(QStringLiteral("^(sh|sz|bj|hk)\\d"));
    static const QRegularExpression six_digits(QStringLiteral("^\\d{6}$"));
    if (prefixed.match(s).hasMatch())
        return s;
    // \d also matches non-ASCII digits; the codes are ASCII only.
    if (!six_digits.match(s).hasMatch() || s.toLatin1() != s.toUtf8())
        return QString();
    const QChar first = s.at(0);
    if (first == QLatin1Char('6'))
        return QStringLiteral("sh") + s;
    if (first == QLatin1Char('0') || first == QLatin1Char('3'))
        return QStringLiteral("sz") + s;
    if (first == QLatin1Char('8') || s.startsWith(QStringLiteral("43")))
        return QStringLiteral("bj") + s;
    return QStringLiteral("sh") + s;
}

QString _bt_stock_label(const QString& code, const QString& name)
{
    if (name.isEmpty())
        return code;
    return name + QLatin1Char('(') + code + QLatin1Char(')');
}

bool BtNameBook::add(const QString& code, const QString& name)
{
    if (cache_.contains(code))
        return false;
    cache_.insert(code, name);
    return true;
}

void BtNameBook::absorb_watch(const std::vector<WatchItem>& watch)
{
    for (const WatchItem& item : watch) {
        if (item.name.isEmpty())
            continue;
        // An entry without a code (an import) is found by its key instead of
        // being filed under 000000.
        const QString code6 = item.code.rightJustified(6, QLatin1Char('0'));
        if (!item.code.isEmpty() && code6.size() == 6) {
            add(code6, item.name);
            continue;
        }
        if (item.key.isEmpty())
            continue;
        const QString key = _bt_prefixed(item.key);
        if (!key.isEmpty() && key.size() == 8)
            add(key.mid(2), item.name);
    }
}

QStringList BtNameBook::missing(const QStringList& codes) const
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& code : codes) {
        if (cache_.contains(code) || seen.contains(code))
            continue;
        seen.insert(code);
        out << code;
    }
    return out;
}

QStringList BtNameBook::quote_keys(const QStringList& codes)
{
    QStringList keys;
    for (const QString& code : codes) {
        const QString key = _bt_prefixed(code);
        if (!key.isEmpty())
            keys << key;
    }
    return keys;
}

int BtNameBook::absorb_quotes(const QuoteMap& reply)
{
    int added = 0;
    for (const auto& [key, quote] : reply) {
        if (quote.name.isEmpty() || key.size() < 2)
            continue;
        if (add(key.right(6), quote.name))
            ++added;
    }
    return added;
}

} // namespace brindle
