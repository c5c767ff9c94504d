#include "file_extract/sheet_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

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
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const auto e_pos = sci.find('e');
    std::string digits = sci.substr(0, e_pos);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int n = int(digits.size());
    const int k = std::stoi(sci.substr(e_pos + 1)) + 1;  // x = 0.d1..dn * 10^k
    std::string out = x < 0 ? "-" : "";
    if (k > -4 && k <= 16) {
        if (k <= 0)
            out += "0." + std::string(-k, '0') + digits;
        else if (k < n)
            out += digits.substr(0, k) + "." + digits.substr(k);
        else
            out += digits + std::string(k - n, '0') + ".0";
    } else {
        out += digits.substr(0, 1);
        if (n > 1)
            out += "." + digits.substr(1);
        const int e = k - 1;
        out += e < 0 ? "e-" : "e+";
        const std::string exp = std::to_string(std::abs(e));
        out += (exp.size() < 2 ? "0" : "") + exp;
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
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
