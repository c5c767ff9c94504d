#include "Calendar/marketdata/market_search.h"

#include <QStringList>

#include "Calendar/marketdata/market_endpoints.h"
#include "net_ssl/http/http_get.h"

namespace brindle {

namespace {

int search_hex_value(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The value of `digits` hexadecimal digits at `pos`, or -1.
long long search_hex_at(const QString& text, qsizetype pos, int digits)
{
    if (pos + digits > text.size())
        return -1;
    long long v = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = search_hex_value(text[pos + i]);
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

void search_append_code_point(QString& out, char32_t cp)
{
    out.append(QString::fromUcs4(&cp, 1));
}

} // namespace

const std::vector<MarketFuture>& market_futures()
{
    static const std::vector<MarketFuture> table = {
        {"nf_IF0", "IF0", "沪深300股指连续", {"if", "沪深300", "股指", "期货", "期指"}},
        {"nf_IH0", "IH0", "上证50股指连续", {"ih", "上证50", "沪指", "股指", "期货", "期指"}},
        {"nf_IC0", "IC0", "中证500股指连续", {"ic", "中证500", "股指", "期货", "期指"}},
        {"nf_IM0", "IM0", "中证1000股指连续", {"im", "中证1000", "股指", "期货", "期指"}},
    };
    return table;
}

std::vector<SearchHit> _market_futures_search_hits(const QString& kw)
{
    const QString s = kw.trimmed().toLower();
    std::vector<SearchHit> hits;
    if (s.isEmpty() || s.toUcs4().size() > 8)
        return hits;
    for (const MarketFuture& f : market_futures()) {
        bool match = f.code.toLower().contains(s);
        for (const QString& a : f.aliases)
            match = match || a.contains(s) || s.contains(a);
        if (match)
            hits.push_back({f.key, f.code, f.name, QStringLiteral("nf")});
    }
    return hits;
}

QString market_percent_encode(const QString& text)
{
    static const char* const hex = "0123456789ABCDEF";
    QString out;
    for (const char ch : text.toUtf8()) {
        const auto b = static_cast<unsigned char>(ch);
        const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_'
            || b == '.' || b == '-' || b == '~' || b == '/';
        if (keep) {
            out.append(QLatin1Char(static_cast<char>(b)));
        } else {
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(hex[b >> 4]));
            out.append(QLatin1Char(hex[b & 15]));
        }
    }
    return out;
}

QString market_decode_escapes(const QString& text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out.append(c);
            ++i;
            continue;
        }
        const QChar e = text[i + 1];
        const ushort u = e.unicode();
        if (u == 'u' || u == 'U' || u == 'x') {
            const int digits = u == 'u' ? 4 : (u == 'U' ? 8 : 2);
            const long long v = search_hex_at(text, i + 2, digits);
            if (v < 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF && u == 'U')) {
                out.append(c); // not well-formed: leave it as it stands
                ++i;
                continue;
            }
            // A \uD83D\uDE00 pair rebuilds its character from the two halves.
            if (v <= 0xFFFF)
                out.append(QChar(static_cast<char16_t>(v)));
            else
                search_append_code_point(out, static_cast<char32_t>(v));
            i += 2 + digits;
            continue;
        }
        if (u >= '0' && u <= '7') {
            int v = 0;
            qsizetype j = i + 1;
            while (j < text.size() && j < i + 4 && text[j] >= QLatin1Char('0') && text[j] <= QLatin1Char('7')) {
                v = v * 8 + (text[j].unicode() - '0');
                ++j;
            }
            search_append_code_point(out, static_cast<char32_t>(v));
            i = j;
            continue;
        }
        static const QString singles = QStringLiteral("\\\"'nrtabfv");
        static const char16_t values[] = {u'\\', u'"', u'\'', u'\n', u'\r', u'\t', u'\a', u'\b', u'\f', u'\v'};
        const qsizetype k = singles.indexOf(e);
        if (k >= 0) {
            out.append(QChar(values[k]));
            i += 2;
            continue;
        }
        out.append(c);
        ++i;
    }
    return out;
}

std::vector<SearchHit> market_fetch_search(const QString& kw)
{
    if (kw.isEmpty())
        return {};
    std::vector<SearchHit> hits = _market_futures_search_hits(kw);
    const QString url =
        MarketEndpoints::current().tencent_search + QStringLiteral("/s3/?t=all&q=") + market_percent_encode(kw);
    const QString raw = _market_http_get(url, 12, std::nullopt, 2, QString(), QUOTE_REPLY_MAX_BYTES);

    const QString marker = QStringLiteral("v_hint=\"");
    const qsizetype start = raw.indexOf(marker);
    if (start < 0)
        return hits;
    const qsizetype from = start + marker.size();
    const qsizetype end = raw.indexOf(QLatin1Char('"'), from);
    if (end < 0)
        return hits;
    const QString body = raw.mid(from, end - from);
    if (body == QLatin1String("N") || body.trimmed().isEmpty())
        return hits;

    for (const QString& part : market_decode_escapes(body).split(QLatin1Char('^'))) {
        const QStringList f = part.split(QLatin1Char('~'));
        if (f.size() < 3)
            continue;
        hits.push_back({f[0] + f[1], f[1], f[2], f[0]});
    }
    return hits;
}

} // namespace brindle
