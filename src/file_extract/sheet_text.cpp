#include "file_extract/sheet_text.h"

#include <QStringView>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace brindle {

namespace {

std::u32string sheet_text_code_points(const QString& s)
{
    const QList<uint> ucs = s.toUcs4();
    return std::u32string(ucs.begin(), ucs.end());
}

QString sheet_text_from_code_points(const char32_t* p, std::size_t n)
{
    return QString::fromUcs4(p, qsizetype(n));
}

// Appends the ASCII digits of a run of Unicode decimal digits; false when
// the run is empty.
bool sheet_text_take_digits(const std::u32string& s, std::size_t& i, std::string& out)
{
    const std::size_t start = i;
    while (i < s.size()) {
        const int d = sheet_digit_value(s[i]);
        if (d < 0)
            break;
        out.push_back(char('0' + d));
        ++i;
    }
    return i > start;
}

std::u32string sheet_text_strip(const std::u32string& s)
{
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && sheet_is_space(s[a]))
        ++a;
    while (b > a && sheet_is_space(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

} // namespace

bool sheet_is_space(char32_t cp)
{
    if (cp >= 0x1c && cp <= 0x1f)
        return true;
    return cp <= 0x10ffff && QChar::isSpace(cp);
}

QString sheet_trimmed(const QString& s)
{
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && !s[a].isSurrogate() && sheet_is_space(s[a].unicode()))
        ++a;
    while (b > a && !s[b - 1].isSurrogate() && sheet_is_space(s[b - 1].unicode()))
        --b;
    return (a == 0 && b == s.size()) ? s : s.mid(a, b - a);
}

int sheet_digit_value(char32_t cp)
{
    if (cp < 0x80)
        return (cp >= U'0' && cp <= U'9') ? int(cp - U'0') : -1;
    if (cp > 0x10ffff || QChar::category(cp) != QChar::Number_DecimalDigit)
        return -1;
    return QChar::digitValue(cp);
}

std::int64_t sheet_length(const QString& s)
{
    std::int64_t n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

QString sheet_cut(const QString& s, std::int64_t a, std::int64_t b)
{
    const std::u32string cps = sheet_text_code_points(s);
    const std::int64_t n = std::int64_t(cps.size());
    auto norm = [n](std::int64_t p) {
        if (p < 0)
            p += n;
        return std::clamp<std::int64_t>(p, 0, n);
    };
    a = norm(a);
    b = norm(b);
    if (b <= a)
        return QString();
    return sheet_text_from_code_points(cps.data() + a, std::size_t(b - a));
}

int sheet_compare(const QString& a, const QString& b)
{
    // UTF-16 order differs from code-point order only where a surrogate
    // meets a unit at or above U+E000.
    auto fix = [](char16_t u) -> std::uint32_t {
        return (u >= 0xd800 && u <= 0xdfff) ? u + 0x2000u : u - (u >= 0xe000 ? 0x800u : 0u);
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y)
            return fix(x) < fix(y) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

double sheet_ascii_to_double(const std::string& ascii)
{
    static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return strtod_l(ascii.c_str(), nullptr, c_locale);
}

std::optional<double> sheet_decimal_text(const QString& text)
{
    // Plain ASCII numbers, the common case, skip the code-point copy.
    std::string quick;
    quick.reserve(std::size_t(text.size()));
    bool all_ascii = true;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u >= 0x80) {
            all_ascii = false;
            break;
        }
        quick.push_back(char(u));
    }
    if (all_ascii) {
        std::size_t i = quick.size() > 0 && quick[0] == '-' ? 1 : 0;
        auto digits = [&] {
            const std::size_t start = i;
            while (i < quick.size() && quick[i] >= '0' && quick[i] <= '9')
                ++i;
            return i > start;
        };
        if (!digits())
            return std::nullopt;
        if (i < quick.size() && quick[i] == '.') {
            ++i;
            if (!digits())
                return std::nullopt;
        }
        if (i != quick.size())
            return std::nullopt;
        return sheet_ascii_to_double(quick);
    }
    const std::u32string s = sheet_text_code_points(text);
    std::string ascii;
    std::size_t i = 0;
    if (i < s.size() && s[i] == U'-') {
        ascii.push_back('-');
        ++i;
    }
    if (!sheet_text_take_digits(s, i, ascii))
        return std::nullopt;
    if (i < s.size() && s[i] == U'.') {
        ascii.push_back('.');
        ++i;
        if (!sheet_text_take_digits(s, i, ascii))
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    return sheet_ascii_to_double(ascii);
}

std::optional<double> sheet_float_text(const QString& text)
{
    const std::u32string s = sheet_text_strip(sheet_text_code_points(text));
    std::string ascii;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == U'-' || s[i] == U'+'))
        ascii.push_back(char(s[i++]));
    std::u32string rest = s.substr(i);
    for (char32_t& c : rest)
        if (c < 128)
            c = char32_t(std::tolower(int(c)));
    if (rest == U"inf" || rest == U"infinity" || rest == U"nan") {
        ascii += rest == U"nan" ? "nan" : "inf";
        return sheet_ascii_to_double(ascii);
    }
    const bool int_digits = sheet_text_take_digits(s, i, ascii);
    bool frac_digits = false;
    if (i < s.size() && s[i] == U'.') {
        ascii.push_back('.');
        ++i;
        frac_digits = sheet_text_take_digits(s, i, ascii);
    }
    if (!int_digits && !frac_digits)
        return std::nullopt;
    if (i < s.size() && (s[i] == U'e' || s[i] == U'E')) {
        ascii.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == U'-' || s[i] == U'+'))
            ascii.push_back(char(s[i++]));
        if (!sheet_text_take_digits(s, i, ascii))
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    return sheet_ascii_to_double(ascii);
}

std::optional<std::int64_t> sheet_whole_text(const QString& text)
{
    const std::u32string s = sheet_text_strip(sheet_text_code_points(text));
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == U'-' || s[i] == U'+'))
        negative = s[i++] == U'-';
    std::string digits;
    if (!sheet_text_take_digits(s, i, digits) || i != s.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (char d : digits) {
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, d - '0', &value))
            return std::nullopt;
    }
    if (!negative) {
        if (value == INT64_MIN)
            return std::nullopt;
        value = -value;
    }
    return value;
}

} // namespace brindle
