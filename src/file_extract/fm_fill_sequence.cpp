#include "file_extract/fm_fill_sequence.h"

#include <charconv>
#include <cmath>
#include <string>

namespace brindle {

namespace {

// Unicode decimal digits (category Nd), surrogate pairs included.
int fm_seq_digit_value(char32_t cp)
{
    if (QChar::category(cp) != QChar::Number_DecimalDigit)
        return -1;
    return QChar::digitValue(cp);
}

// The code point ending before `end`, and where it starts.
char32_t fm_seq_code_point_before(const QString& s, qsizetype end, qsizetype& start)
{
    start = end - 1;
    const QChar low = s[start];
    if (low.isLowSurrogate() && start > 0 && s[start - 1].isHighSurrogate()) {
        --start;
        return QChar::surrogateToUcs4(s[start], low);
    }
    return low.unicode();
}

bool fm_seq_floor_div(std::int64_t a, std::int64_t b, std::int64_t& out)
{
    if (b == 0 || (a == INT64_MIN && b == -1))
        return false;
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    out = q;
    return true;
}

std::optional<QStringList> fm_seq_series(const QStringList& src, bool forward, int count)
{
    QString prefix;
    std::vector<std::int64_t> nums;
    for (qsizetype i = 0; i < src.size(); ++i) {
        const auto split = _fm_split_trailing_number(src[i]);
        if (!split)
            return std::nullopt;
        if (i == 0)
            prefix = split->first;
        else if (split->first != prefix)
            return std::nullopt;
        nums.push_back(split->second);
    }
    if (nums.empty())
        return std::nullopt;
    const std::int64_t n = std::max<std::int64_t>(1, static_cast<std::int64_t>(src.size()));
    std::int64_t step = 1;
    if (n > 1) {
        std::int64_t diff = 0;
        if (__builtin_sub_overflow(nums.back(), nums.front(), &diff) || !fm_seq_floor_div(diff, n - 1, step))
            return std::nullopt;
    }
    if (step == 0)
        step = 1;
    const std::int64_t base = forward ? nums.back() : nums.front();
    const std::int64_t delta = forward ? step : -step;
    QStringList out;
    out.reserve(count);
    for (std::int64_t i = 1; i <= count; ++i) {
        std::int64_t offset = 0;
        std::int64_t value = 0;
        if (__builtin_mul_overflow(delta, i, &offset) || __builtin_add_overflow(base, offset, &value))
            return std::nullopt;
        out.append(prefix + QString::number(value));
    }
    return out;
}

} // namespace

std::optional<std::pair<QString, std::int64_t>> _fm_split_trailing_number(const QString& s)
{
    qsizetype end = s.size();
    if (end > 0 && s[end - 1] == u'\n')
        --end;
    qsizetype start = end;
    std::vector<int> digits;
    while (start > 0) {
        qsizetype cp_start = 0;
        const int d = fm_seq_digit_value(fm_seq_code_point_before(s, start, cp_start));
        if (d < 0)
            break;
        digits.push_back(d);
        start = cp_start;
    }
    if (digits.empty())
        return std::nullopt;
    const bool negative = start > 0 && s[start - 1] == u'-';
    if (negative)
        --start;
    std::int64_t value = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, *it, &value))
            return std::nullopt;
    }
    return std::make_pair(s.left(start), negative ? -value : value);
}

QStringList _fm_fill_sequence(const QStringList& src, bool ctrl, bool forward, int count)
{
    if (count <= 0)
        return {};
    if (ctrl) {
        if (auto series = fm_seq_series(src, forward, count))
            return *series;
    }
    QStringList out;
    out.reserve(count);
    const qsizetype n = src.size();
    for (int i = 0; i < count; ++i)
        out.append(n > 0 ? src[i % n] : QString());
    return out;
}

std::optional<double> fm_fill_down_number(const QString& text)
{
    std::string ascii;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && text[i] == u'-') {
        ascii.push_back('-');
        ++i;
    }
    auto take_digits = [&] {
        const std::size_t before = ascii.size();
        while (i < n) {
            qsizetype next = i + 1;
            char32_t cp = text[i].unicode();
            if (text[i].isHighSurrogate() && next < n && text[next].isLowSurrogate()) {
                cp = QChar::surrogateToUcs4(text[i], text[next]);
                ++next;
            }
            const int d = fm_seq_digit_value(cp);
            if (d < 0)
                break;
            ascii.push_back(static_cast<char>('0' + d));
            i = next;
        }
        return ascii.size() > before;
    };
    if (!take_digits())
        return std::nullopt;
    if (i < n && text[i] == u'.') {
        ascii.push_back('.');
        ++i;
        if (!take_digits())
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec != std::errc() || ptr != ascii.data() + ascii.size())
        return std::nullopt;
    return value;
}

QString fm_fill_down_text(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    char buf[512];
    std::to_chars_result res;
    if (value == std::floor(value))
        res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 0);
    else if (std::fabs(value) < 1e-4)
        res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    else
        res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    QString out = QString::fromLatin1(buf, res.ptr - buf);
    if (out == u"-0")
        out = QStringLiteral("0");
    return out;
}

} // namespace brindle
