#include "file_extract/sheet_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace brindle {

namespace {

// A text item inside a range display, quoted and escaped like a literal.
QString sheet_quoted_item(const QString& s)
{
    const bool has_single = s.contains(u'\'');
    const QChar quote = (has_single && !s.contains(u'"')) ? u'"' : u'\'';
    QString out(quote);
    for (QChar ch : s) {
        const char16_t u = ch.unicode();
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (ch == quote)
            out += QStringLiteral("\\") + ch;
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7f)
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QChar(u'0'));
        else
            out += ch;
    }
    out += quote;
    return out;
}

} // namespace

QString sheet_decimal_display(double x)
{
    if (std::isnan(x))
        return QStringLiteral("nan");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (x == 0)
        return std::signbit(x) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    // Laid out in a fixed buffer: a formula column shows thousands of these.
    char sci[32];
    const char* const sci_end = std::to_chars(sci, sci + sizeof sci, std::fabs(x), std::chars_format::scientific).ptr;
    const char* const e_at = std::find(static_cast<const char*>(sci), sci_end, 'e');
    char digits[24];
    int n = 0;
    for (const char* p = sci; p < e_at; ++p)
        if (*p != '.')
            digits[n++] = *p;
    int exp10 = 0;
    std::from_chars(e_at + (e_at[1] == '+' ? 2 : 1), sci_end, exp10);
    const int k = exp10 + 1; // x = 0.d1..dn * 10^k
    char out[64];
    int len = 0;
    auto put = [&](char c) { out[len++] = c; };
    auto put_digits = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            put(digits[i]);
    };
    if (x < 0)
        put('-');
    if (k > -4 && k <= 16) {
        if (k <= 0) {
            put('0');
            put('.');
            for (int i = 0; i < -k; ++i)
                put('0');
            put_digits(0, n);
        } else if (k < n) {
            put_digits(0, k);
            put('.');
            put_digits(k, n);
        } else {
            put_digits(0, n);
            for (int i = 0; i < k - n; ++i)
                put('0');
            put('.');
            put('0');
        }
    } else {
        put(digits[0]);
        if (n > 1) {
            put('.');
            put_digits(1, n);
        }
        const int e = k - 1;
        put('e');
        put(e < 0 ? '-' : '+');
        char exp_text[8];
        const char* exp_end = std::to_chars(exp_text, exp_text + sizeof exp_text, std::abs(e)).ptr;
        if (exp_end - exp_text < 2)
            put('0');
        for (const char* p = exp_text; p < exp_end; ++p)
            put(*p);
    }
    return QString::fromLatin1(out, qsizetype(len));
}

QString sheet_display(const SheetValue& value)
{
    if (value.is_whole())
        return QString::number(value.as_whole());
    if (value.is_decimal())
        return sheet_decimal_display(value.as_decimal());
    if (value.is_text())
        return value.as_text();
    if (value.is_bool())
        return value.as_bool() ? QStringLiteral("True") : QStringLiteral("False");
    QString out(u'[');
    bool first = true;
    for (const SheetValue& item : value.as_range()) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        out += item.is_text() ? sheet_quoted_item(item.as_text()) : sheet_display(item);
    }
    out += u']';
    return out;
}

} // namespace brindle
