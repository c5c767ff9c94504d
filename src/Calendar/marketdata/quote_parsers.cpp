#include "Calendar/marketdata/quote_parsers.h"

#include <QRegularExpression>
#include <QStringList>

#include "Calendar/marketdata/market_json.h"
#include "Calendar/marketdata/market_number.h"

namespace brindle {

namespace {

const QString kNoValue = QStringLiteral("--");

std::optional<QuoteMap> quote_map_or_none(QuoteMap map)
{
    if (map.empty())
        return std::nullopt;
    return map;
}

// The quote map of the Sina statements `var hq_str_<key>="<fields>"` in
// `raw`: each statement that starts with `prefix`, matches `statement` and
// has at least `min_fields` comma-separated fields gives make_quote(key,
// fields); none gives no map.
template <typename MakeQuote>
std::optional<QuoteMap> parse_sina_statements(const QString& raw, const QRegularExpression& statement,
                                              QLatin1String prefix, qsizetype min_fields, MakeQuote make_quote)
{
    QuoteMap out;
    for (const QString& part : raw.split(QLatin1Char(';'))) {
        const QString piece = part.trimmed();
        if (!piece.startsWith(prefix))
            continue;
        const QRegularExpressionMatch m = statement.match(piece);
        if (!m.hasMatch() || m.capturedLength(2) == 0)
            continue;
        const QString key = m.captured(1);
        const QStringList f = m.captured(2).split(QLatin1Char(','));
        if (f.size() < min_fields)
            continue;
        out[key] = make_quote(key, f);
    }
    return quote_map_or_none(std::move(out));
}

QString strip_double_quotes(QString s)
{
    while (s.startsWith(QLatin1Char('"')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('"')))
        s.chop(1);
    return s;
}

QString fixed2_or_dashes(const std::optional<double>& v)
{
    return v ? MarketNumber::fixed2(*v) : kNoValue;
}

// Change and percent against a reference price; both 0 without one.
QuoteRecord quote_against_reference(const QString& name, const QString& code, double price,
                                    const std::optional<double>& reference)
{
    double change = 0;
    double pct = 0;
    if (reference && *reference != 0) {
        change = price - *reference;
        pct = change / *reference * 100.0;
    }
    return QuoteRecord{
        name,     code, MarketNumber::fixed2(price), MarketNumber::fixed2(change), MarketNumber::fixed2(pct), kNoValue,
        kNoValue, false};
}

} // namespace

QuoteRecord market_suspended_quote(const QString& name, const QString& code)
{
    return QuoteRecord{name, code, QStringLiteral("停牌"), kNoValue, kNoValue, kNoValue, kNoValue, true};
}

std::optional<QuoteMap> _parse_quotes_tencent(const QString& raw)
{
    QuoteMap out;
    for (const QString& part : raw.split(QLatin1Char(';'))) {
        const QString piece = part.trimmed();
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (piece.isEmpty() || eq < 0)
            continue;
        const QString var = piece.left(eq).trimmed();
        const QString value = strip_double_quotes(piece.mid(eq + 1).trimmed());
        if (value.isEmpty())
            continue;
        const QStringList f = value.split(QLatin1Char('~'));
        if (f.size() < 40)
            continue;
        const QString key = var.startsWith(QLatin1String("v_")) ? var.mid(2) : var;
        if (f[3] == QLatin1String("0.00")) {
            out[key] = market_suspended_quote(f[1], f[2]);
            continue;
        }
        QString vrr = kNoValue;
        if (f.size() > 49 && !f[49].isEmpty())
            vrr = fixed2_or_dashes(MarketNumber::parse(f[49]));
        out[key] = QuoteRecord{f[1], f[2], f[3], f[31], f[32], f[38], vrr, false};
    }
    return quote_map_or_none(std::move(out));
}

std::optional<QuoteMap> _parse_quotes_em(const QString& raw)
{
    const MarketJson doc = MarketJsonReader::parse(raw);
    const MarketJson data = MarketJsonReader::object_member(doc, "data");
    MarketJson diff = data.contains("diff") ? data["diff"] : MarketJson();
    if (diff.is_object()) {
        MarketJson values = MarketJson::array();
        for (const auto& item : diff.items())
            values.push_back(item.value());
        diff = std::move(values);
    }
    if (!diff.is_array())
        return std::nullopt;

    QuoteMap out;
    for (const MarketJson& it : diff) {
        if (!it.is_object())
            continue;
        const QString code = MarketJsonReader::text(it.value("f12", MarketJson())).trimmed();
        if (code.size() != 6)
            continue;
        const QString market = MarketJsonReader::text(it.value("f13", MarketJson()));
        const QString key = (market == QLatin1String("1") ? QStringLiteral("sh") : QStringLiteral("sz")) + code;
        QString name = MarketJsonReader::text(it.value("f14", MarketJson()));
        if (name.isEmpty())
            name = code;
        const std::optional<double> price = _market_num(it.value("f2", MarketJson()));
        if (!price || *price <= 0) {
            out[key] = market_suspended_quote(name, code);
            continue;
        }
        out[key] = QuoteRecord{name,
                               code,
                               MarketNumber::fixed2(*price),
                               fixed2_or_dashes(_market_num(it.value("f4", MarketJson()))),
                               fixed2_or_dashes(_market_num(it.value("f3", MarketJson()))),
                               fixed2_or_dashes(_market_num(it.value("f8", MarketJson()))),
                               fixed2_or_dashes(_market_num(it.value("f10", MarketJson()))),
                               false};
    }
    return quote_map_or_none(std::move(out));
}

std::optional<QuoteMap> _parse_quotes_sina(const QString& raw)
{
    static const QRegularExpression statement(QStringLiteral("^var\\s+hq_str_([A-Za-z0-9_]{8})\\s*=\\s*\"(.*)\"\\s*$"));
    return parse_sina_statements(raw, statement, QLatin1String("var hq_str_"), 32,
                                 [](const QString& key, const QStringList& f) {
                                     const QString code = key.mid(2);
                                     const std::optional<double> price = MarketNumber::parse(f[3]);
                                     if (!price || *price <= 0)
                                         return market_suspended_quote(f[0], code);
                                     return quote_against_reference(f[0], code, *price, MarketNumber::parse(f[2]));
                                 });
}

std::optional<QuoteMap> _parse_quotes_sina_futures(const QString& raw)
{
    static const QRegularExpression statement(
        QStringLiteral("^var\\s+hq_str_(nf_[A-Za-z0-9_]+)\\s*=\\s*\"([^\\r\\n]*)\"\\s*$"));
    return parse_sina_statements(raw, statement, QLatin1String("var hq_str_nf_"), 50,
                                 [](const QString& key, const QStringList& f) {
                                     const QString code = key.mid(3);
                                     const QString name = !f[49].isEmpty() ? f[49] : (!f[0].isEmpty() ? f[0] : code);
                                     const std::optional<double> price = _market_num(MarketJson(f[3].toStdString()));
                                     if (!price || *price <= 0)
                                         return market_suspended_quote(name, code);
                                     std::optional<double> reference = _market_num(MarketJson(f[14].toStdString()));
                                     if (!reference || *reference == 0)
                                         reference = _market_num(MarketJson(f[13].toStdString()));
                                     return quote_against_reference(name, code, *price, reference);
                                 });
}

} // namespace brindle
