#include "market/market_row_values.h"

#include <cmath>

namespace brindle {

std::optional<double> market_page_number(QString text, const QChar drop)
{
    text.remove(drop);
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString market_page_name(const WatchItem& w, const QuoteMap& quotes)
{
    const auto q = quotes.find(w.key);
    if (q != quotes.end() && !q->second.name.isEmpty())
        return q->second.name;
    return !w.name.isEmpty() ? w.name : w.key;
}

QString market_page_code(const WatchItem& w, const QuoteMap& quotes)
{
    const auto q = quotes.find(w.key);
    if (q != quotes.end() && !q->second.code.isEmpty())
        return q->second.code;
    return !w.code.isEmpty() ? w.code : w.key;
}

std::variant<QString, double> market_sort_key(const WatchItem& w, const QuoteMap& quotes, int column)
{
    const auto it = quotes.find(w.key);
    const QuoteRecord* q = it == quotes.end() ? nullptr : &it->second;
    switch (column) {
    case 1:
        return market_page_name(w, quotes).toLower();
    case 3:
        return market_page_code(w, quotes).toLower();
    case 4: {
        if (!q || q->price == QLatin1String("--") || q->price == u"停牌")
            return -1000000000.0;
        return market_page_number(q->price, QLatin1Char(',')).value_or(-1000000000.0);
    }
    case 5:
    case 6:
    case 7:
    case 8: {
        if (!q)
            return 0.0;
        const QString& text = column == 5 ? q->pct : column == 6 ? q->change : column == 7 ? q->turnover : q->vrr;
        return market_page_number(text, QLatin1Char('%')).value_or(0.0);
    }
    default:
        return 0.0;
    }
}

} // namespace brindle
