#include "file_extract/sheet_formula_functions.h"

#include "file_extract/sheet_arithmetic.h"
#include "file_extract/sheet_text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace brindle {

namespace {

using Kind = SheetFault::Kind;

void sheet_fn_arity(const SheetItems& args, std::size_t lo, std::size_t hi)
{
    if (args.size() < lo || args.size() > hi)
        sheet_fail();
}

constexpr std::size_t kAnyCount = std::size_t(-1);

// Whole numbers and booleans exact, decimals truncated towards zero, texts
// that spell a whole number; anything else fails.
std::int64_t sheet_fn_whole(const SheetValue& x)
{
    if (x.is_whole())
        return x.as_whole();
    if (x.is_bool())
        return x.as_bool() ? 1 : 0;
    if (x.is_decimal()) {
        const double d = std::trunc(x.as_decimal());
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            sheet_fail();
        return std::int64_t(d);
    }
    if (x.is_text()) {
        if (const auto w = sheet_whole_text(x.as_text()))
            return *w;
    }
    sheet_fail();
}

bool sheet_fn_numeric_item(const SheetValue& x)
{
    return x.is_number();
}

// Exact while every item is whole; from the first decimal on, Neumaier's
// compensated sum of the decimals, whole items added plainly.
SheetValue sheet_fn_summation(const SheetItems& items)
{
    std::int64_t whole = 0;
    bool decimal = false;
    double total = 0;
    double comp = 0;
    for (const SheetValue& item : items) {
        const bool is_whole = !item.is_decimal();
        if (!decimal) {
            if (is_whole) {
                if (__builtin_add_overflow(whole, item.is_bool() ? std::int64_t(item.as_bool()) : item.as_whole(),
                                           &whole))
                    sheet_fail(Kind::Bound);
                continue;
            }
            total = double(whole) + item.as_decimal();
            decimal = true;
            continue;
        }
        if (is_whole) {
            total += sheet_to_double(item);
            continue;
        }
        const double x = item.as_decimal();
        const double t = total + x;
        if (std::fabs(total) >= std::fabs(x))
            comp += (total - t) + x;
        else
            comp += (x - t) + total;
        total = t;
    }
    if (!decimal)
        return SheetValue::whole(whole);
    if (comp != 0 && std::isfinite(comp))
        total += comp;
    return SheetValue::decimal(total);
}

SheetItems sheet_fn_numbers(const SheetItems& args)
{
    SheetItems out;
    for (const SheetValue& item : _flatten(args))
        if (sheet_fn_numeric_item(item))
            out.push_back(item);
    return out;
}

SheetValue sheet_fn_sum(const SheetItems& args)
{
    SheetItems nums;
    for (const SheetValue& item : _flatten(args))
        nums.push_back(_num(item));
    return sheet_fn_summation(nums);
}

SheetValue sheet_fn_average(const SheetItems& args)
{
    const SheetItems nums = sheet_fn_numbers(args);
    if (nums.empty())
        return SheetValue::whole(0);
    const SheetValue total = sheet_fn_summation(nums);
    const long double n = (long double)nums.size();
    if (total.is_whole())
        return SheetValue::decimal(double((long double)total.as_whole() / n));
    return SheetValue::decimal(total.as_decimal() / double(nums.size()));
}

SheetValue sheet_fn_count(const SheetItems& args)
{
    return SheetValue::whole(std::int64_t(sheet_fn_numbers(args).size()));
}

SheetValue sheet_fn_extreme(const SheetItems& args, bool want_max)
{
    const SheetItems nums = sheet_fn_numbers(args);
    if (nums.empty())
        return SheetValue::whole(0);
    const SheetValue* best = &nums.front();
    for (const SheetValue& item : nums)
        if (want_max ? sheet_number_less(*best, item) : sheet_number_less(item, *best))
            best = &item;
    return *best;
}

SheetValue sheet_fn_min(const SheetItems& args)
{
    return sheet_fn_extreme(args, false);
}
SheetValue sheet_fn_max(const SheetItems& args)
{
    return sheet_fn_extreme(args, true);
}

SheetValue sheet_fn_concat(const SheetItems& args)
{
    QString out;
    for (const SheetValue& arg : args) {
        out += _as_str(arg);
        if (out.size() > kSheetMaxTextLength)
            sheet_fail(Kind::Bound);
    }
    return SheetValue::text(out);
}

SheetValue sheet_fn_len(const SheetItems& args)
{
    sheet_fn_arity(args, 1, 1);
    return SheetValue::whole(sheet_length(_as_str(args[0])));
}

std::int64_t sheet_fn_count_arg(const SheetItems& args)
{
    if (args.size() < 2)
        return 1;
    const SheetValue& count = args[1];
    if (count.is_whole())
        return count.as_whole();
    if (count.is_bool())
        return count.as_bool() ? 1 : 0;
    sheet_fail();
}

SheetValue sheet_fn_left(const SheetItems& args)
{
    sheet_fn_arity(args, 1, 2);
    return SheetValue::text(sheet_cut(_as_str(args[0]), 0, sheet_fn_count_arg(args)));
}

SheetValue sheet_fn_right(const SheetItems& args)
{
    sheet_fn_arity(args, 1, 2);
    const QString s = _as_str(args[0]);
    std::int64_t from = 0;
    if (__builtin_sub_overflow(std::int64_t(0), sheet_fn_count_arg(args), &from))
        sheet_fail();
    return SheetValue::text(sheet_cut(s, from, sheet_length(s)));
}

SheetValue sheet_fn_mid(const SheetItems& args)
{
    sheet_fn_arity(args, 2, 3);
    const QString s = _as_str(args[0]);
    std::int64_t start = 0;
    if (__builtin_sub_overflow(sheet_fn_whole(args[1]), std::int64_t(1), &start))
        sheet_fail();
    if (args.size() == 2)
        return SheetValue::text(sheet_cut(s, start, sheet_length(s)));
    std::int64_t end = 0;
    if (__builtin_add_overflow(start, sheet_fn_whole(args[2]), &end))
        sheet_fail();
    return SheetValue::text(sheet_cut(s, start, end));
}

SheetValue sheet_fn_if(const SheetItems& args)
{
    sheet_fn_arity(args, 2, 3);
    if (sheet_truth(args[0]))
        return args[1];
    return args.size() == 3 ? args[2] : SheetValue::text(QString());
}

SheetValue sheet_fn_and(const SheetItems& args)
{
    for (const SheetValue& arg : args)
        if (!sheet_truth(arg))
            return SheetValue::boolean(false);
    return SheetValue::boolean(true);
}

SheetValue sheet_fn_or(const SheetItems& args)
{
    for (const SheetValue& arg : args)
        if (sheet_truth(arg))
            return SheetValue::boolean(true);
    return SheetValue::boolean(false);
}

SheetValue sheet_fn_upper(const SheetItems& args)
{
    sheet_fn_arity(args, 1, 1);
    return SheetValue::text(_as_str(args[0]).toUpper());
}

SheetValue sheet_fn_lower(const SheetItems& args)
{
    sheet_fn_arity(args, 1, 1);
    return SheetValue::text(_as_str(args[0]).toLower());
}

SheetValue sheet_fn_trim(const SheetItems& args)
{
    sheet_fn_arity(args, 1, 1);
    return SheetValue::text(sheet_trimmed(_as_str(args[0])));
}

SheetValue sheet_fn_abs(const SheetItems& args)
{
    sheet_fn_arity(args, 1, 1);
    const SheetValue x = _num(args[0]);
    if (x.is_decimal())
        return SheetValue::decimal(std::fabs(x.as_decimal()));
    return sheet_unary(sheet_fn_whole(x) < 0, x);
}

// Half-even rounding of a whole number to a multiple of 10^k.
std::int64_t sheet_fn_round_whole(std::int64_t x, std::int64_t k)
{
    if (k > 18)
        return 0; // |x| < 0.5 * 10^19
    std::int64_t m = 1;
    for (std::int64_t i = 0; i < k; ++i)
        m *= 10;
    std::int64_t q = x / m;
    std::int64_t r = x % m;
    if (r < 0) {
        r += m;
        --q;
    }
    // r in [0, m): compare 2r with m without overflow.
    if (r > m - r || (r == m - r && (q & 1)))
        ++q;
    std::int64_t out = 0;
    if (__builtin_mul_overflow(q, m, &out))
        sheet_fail(Kind::Bound);
    return out;
}

// The exact stored value of x rounded half-even to p decimal places.
double sheet_fn_round_decimal(double x, std::int64_t p)
{
    if (!std::isfinite(x))
        return x;
    constexpr int kExactDigits = 1100; // a double has at most 1074 fraction digits
    if (p >= kExactDigits)
        return x;
    if (p < -400)
        return std::copysign(0.0, x); // beyond every double's magnitude
    char buf[1500];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, kExactDigits);
    std::string digits(buf, res.ptr);
    const auto point = digits.find('.');
    const std::int64_t int_len = std::int64_t(point);
    digits.erase(point, 1);
    const std::int64_t cut = int_len + p; // digits kept from the left
    std::string kept;
    if (cut > 0) {
        kept = digits.substr(0, std::size_t(cut));
        const char first = digits[std::size_t(cut)];
        const bool rest_zero = digits.find_first_not_of('0', std::size_t(cut) + 1) == std::string::npos;
        const bool odd = (kept.back() - '0') & 1;
        if (first > '5' || (first == '5' && (!rest_zero || odd))) {
            std::size_t i = kept.size();
            while (i > 0 && kept[i - 1] == '9')
                kept[--i] = '0';
            if (i == 0)
                kept.insert(kept.begin(), '1');
            else
                ++kept[i - 1];
        }
    } else if (cut == 0) {
        const bool rest_zero = digits.find_first_not_of('0', 1) == std::string::npos;
        kept = (digits[0] > '5' || (digits[0] == '5' && !rest_zero)) ? "1" : "0";
    } else {
        kept = "0";
    }
    const std::string text = (std::signbit(x) ? "-" : "") + kept + "e" + std::to_string(-p);
    const double out = sheet_ascii_to_double(text);
    if (std::isinf(out))
        sheet_fail();
    return out;
}

SheetValue sheet_fn_round(const SheetItems& args)
{
    sheet_fn_arity(args, 1, 2);
    const SheetValue x = _num(args[0]);
    const std::int64_t p = args.size() == 2 ? sheet_fn_whole(args[1]) : 0;
    if (x.is_decimal())
        return SheetValue::decimal(sheet_fn_round_decimal(x.as_decimal(), p));
    const std::int64_t w = sheet_fn_whole(x);
    if (p >= 0)
        return SheetValue::whole(w);
    return SheetValue::whole(sheet_fn_round_whole(w, p == INT64_MIN ? INT64_MAX : -p));
}

SheetValue sheet_fn_sqrt(const SheetItems& args)
{
    sheet_fn_arity(args, 1, 1);
    const SheetValue x = _num(args[0]);
    const double d = sheet_to_double(x);
    if (d < 0)
        sheet_fail();
    return SheetValue::decimal(std::sqrt(d));
}

} // namespace

const QHash<QString, SheetFunction>& _formula_funcs()
{
    static const QHash<QString, SheetFunction> table = {
        {QStringLiteral("SUM"), sheet_fn_sum},
        {QStringLiteral("AVERAGE"), sheet_fn_average},
        {QStringLiteral("COUNT"), sheet_fn_count},
        {QStringLiteral("MIN"), sheet_fn_min},
        {QStringLiteral("MAX"), sheet_fn_max},
        {QStringLiteral("CONCAT"), sheet_fn_concat},
        {QStringLiteral("CONCATENATE"), sheet_fn_concat},
        {QStringLiteral("LEN"), sheet_fn_len},
        {QStringLiteral("LEFT"), sheet_fn_left},
        {QStringLiteral("RIGHT"), sheet_fn_right},
        {QStringLiteral("MID"), sheet_fn_mid},
        {QStringLiteral("IF"), sheet_fn_if},
        {QStringLiteral("AND"), sheet_fn_and},
        {QStringLiteral("OR"), sheet_fn_or},
        {QStringLiteral("UPPER"), sheet_fn_upper},
        {QStringLiteral("LOWER"), sheet_fn_lower},
        {QStringLiteral("TRIM"), sheet_fn_trim},
        {QStringLiteral("ABS"), sheet_fn_abs},
        {QStringLiteral("ROUND"), sheet_fn_round},
        {QStringLiteral("SQRT"), sheet_fn_sqrt},
    };
    return table;
}

SheetItems _flatten(const SheetItems& args)
{
    SheetItems out;
    for (const SheetValue& arg : args) {
        if (arg.is_range())
            out.insert(out.end(), arg.as_range().begin(), arg.as_range().end());
        else
            out.push_back(arg);
    }
    return out;
}

SheetValue _num(const SheetValue& x)
{
    if (x.is_number())
        return x;
    if (x.is_text()) {
        if (const auto d = sheet_float_text(x.as_text()))
            return SheetValue::decimal(*d);
        return SheetValue::whole(0);
    }
    SheetItems nums;
    for (const SheetValue& item : x.as_range())
        nums.push_back(_num(item));
    return sheet_fn_summation(nums);
}

QString _as_str(const SheetValue& x)
{
    if (x.is_range()) {
        QString out;
        for (const SheetValue& item : x.as_range())
            out += _as_str(item);
        return out;
    }
    if (x.is_decimal() && std::isfinite(x.as_decimal()) && x.as_decimal() == std::floor(x.as_decimal())) {
        char buf[400];
        const auto res = std::to_chars(buf, buf + sizeof buf, x.as_decimal(), std::chars_format::fixed, 0);
        QString out = QString::fromLatin1(buf, res.ptr - buf);
        return out == u"-0" ? QStringLiteral("0") : out;
    }
    return sheet_display(x);
}

bool sheet_truth(const SheetValue& x)
{
    if (x.is_bool())
        return x.as_bool();
    if (x.is_whole())
        return x.as_whole() != 0;
    if (x.is_decimal())
        return x.as_decimal() != 0; // not-a-number is true
    if (x.is_text())
        return !x.as_text().isEmpty();
    return true;
}

} // namespace brindle
