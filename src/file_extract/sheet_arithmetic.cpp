#include "file_extract/sheet_arithmetic.h"

#include "file_extract/sheet_text.h"

#include <cmath>

namespace brindle {

namespace {

using Kind = SheetFault::Kind;

// Whole numbers and booleans as exact int64.
bool sheet_arith_whole(const SheetValue& a, std::int64_t& out)
{
    if (a.is_whole()) {
        out = a.as_whole();
        return true;
    }
    if (a.is_bool()) {
        out = a.as_bool() ? 1 : 0;
        return true;
    }
    return false;
}

void sheet_arith_need_numbers(const SheetValue& a, const SheetValue& b)
{
    if (!a.is_number() || !b.is_number())
        sheet_fail();
}

std::int64_t sheet_arith_floor_div(std::int64_t x, std::int64_t y)
{
    if (y == 0)
        sheet_fail(Kind::DivZero);
    if (x == INT64_MIN && y == -1)
        sheet_fail(Kind::Bound);
    std::int64_t q = x / y;
    if (x % y != 0 && ((x < 0) != (y < 0)))
        --q;
    return q;
}

// Floor quotient and remainder of doubles, with the remainder taking the
// divisor's sign and the quotient snapped to a whole value.
void sheet_arith_divmod(double x, double y, double& div_out, double& mod_out)
{
    if (y == 0)
        sheet_fail(Kind::DivZero);
    double mod = std::fmod(x, y);
    double div = (x - mod) / y;
    if (mod != 0) {
        if ((y < 0) != (mod < 0)) {
            mod += y;
            div -= 1.0;
        }
    } else {
        mod = std::copysign(0.0, y);
    }
    double floordiv;
    if (div != 0) {
        floordiv = std::floor(div);
        if (div - floordiv > 0.5)
            floordiv += 1.0;
    } else {
        floordiv = std::copysign(0.0, x / y);
    }
    div_out = floordiv;
    mod_out = mod;
}

std::int64_t sheet_arith_int_pow(std::int64_t base, std::int64_t exp)
{
    std::int64_t result = 1;
    while (exp > 0) {
        if ((exp & 1) && __builtin_mul_overflow(result, base, &result))
            sheet_fail(Kind::Bound);
        exp >>= 1;
        if (exp > 0 && __builtin_mul_overflow(base, base, &base))
            sheet_fail(Kind::Bound);
    }
    return result;
}

double sheet_arith_float_pow(double x, double y)
{
    if (y == 0)
        return 1.0;
    if (std::isnan(x) || std::isnan(y) || std::isinf(x) || std::isinf(y))
        return std::pow(x, y);
    if (x == 0 && y < 0)
        sheet_fail(Kind::DivZero);
    if (x < 0 && y != std::floor(y))
        sheet_fail();
    const double r = std::pow(x, y);
    if (std::isinf(r))
        sheet_fail();
    return r;
}

// Exact numeric three-way order; 2 when unordered (not-a-number).
int sheet_arith_order(const SheetValue& a, const SheetValue& b)
{
    std::int64_t x = 0;
    std::int64_t y = 0;
    const bool wx = sheet_arith_whole(a, x);
    const bool wy = sheet_arith_whole(b, y);
    if (wx && wy)
        return x < y ? -1 : (x > y ? 1 : 0);
    // long double holds every int64 and every double exactly.
    const long double lx = wx ? (long double)x : (long double)a.as_decimal();
    const long double ly = wy ? (long double)y : (long double)b.as_decimal();
    if (std::isnan(lx) || std::isnan(ly))
        return 2;
    return lx < ly ? -1 : (lx > ly ? 1 : 0);
}

bool sheet_arith_equal(const SheetValue& a, const SheetValue& b)
{
    if (a.is_number() && b.is_number())
        return sheet_arith_order(a, b) == 0;
    if (a.is_text() && b.is_text())
        return a.as_text() == b.as_text();
    if (a.is_range() && b.is_range()) {
        const SheetItems& x = a.as_range();
        const SheetItems& y = b.as_range();
        if (x.size() != y.size())
            return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!sheet_arith_equal(x[i], y[i]))
                return false;
        return true;
    }
    return false;
}

} // namespace

double sheet_to_double(const SheetValue& a)
{
    std::int64_t w = 0;
    if (sheet_arith_whole(a, w))
        return double(w);
    return a.as_decimal();
}

SheetValue sheet_binary(const QString& op, const SheetValue& a, const SheetValue& b)
{
    if (op == u"+" && a.is_text() && b.is_text()) {
        if (a.as_text().size() + b.as_text().size() > kSheetMaxTextLength)
            sheet_fail(Kind::Bound);
        return SheetValue::text(a.as_text() + b.as_text());
    }
    sheet_arith_need_numbers(a, b);
    std::int64_t x = 0;
    std::int64_t y = 0;
    const bool whole = sheet_arith_whole(a, x) && sheet_arith_whole(b, y);
    const double dx = sheet_to_double(a);
    const double dy = sheet_to_double(b);
    const char16_t c0 = op[0].unicode();
    if (op == u"**") {
        if (whole && y >= 0)
            return SheetValue::whole(sheet_arith_int_pow(x, y));
        return SheetValue::decimal(sheet_arith_float_pow(dx, dy));
    }
    if (op == u"//" || op == u"%") {
        if (whole) {
            const std::int64_t q = sheet_arith_floor_div(x, y);
            if (op == u"//")
                return SheetValue::whole(q);
            std::int64_t r = x % y; // the floor division above ruled out 0 and MIN % -1
            if (r != 0 && ((r < 0) != (y < 0)))
                r += y;
            return SheetValue::whole(r);
        }
        double div = 0;
        double mod = 0;
        sheet_arith_divmod(dx, dy, div, mod);
        return SheetValue::decimal(op == u"//" ? div : mod);
    }
    if (c0 == u'/') {
        if (dy == 0)
            sheet_fail(Kind::DivZero);
        if (whole)
            return SheetValue::decimal(double((long double)x / (long double)y));
        return SheetValue::decimal(dx / dy);
    }
    if (whole) {
        std::int64_t r = 0;
        bool overflow = false;
        if (c0 == u'+')
            overflow = __builtin_add_overflow(x, y, &r);
        else if (c0 == u'-')
            overflow = __builtin_sub_overflow(x, y, &r);
        else
            overflow = __builtin_mul_overflow(x, y, &r);
        if (overflow)
            sheet_fail(Kind::Bound);
        return SheetValue::whole(r);
    }
    if (c0 == u'+')
        return SheetValue::decimal(dx + dy);
    if (c0 == u'-')
        return SheetValue::decimal(dx - dy);
    return SheetValue::decimal(dx * dy);
}

SheetValue sheet_unary(bool negate, const SheetValue& a)
{
    if (!a.is_number())
        sheet_fail();
    std::int64_t w = 0;
    if (sheet_arith_whole(a, w)) {
        if (negate && w == INT64_MIN)
            sheet_fail(Kind::Bound);
        return SheetValue::whole(negate ? -w : w);
    }
    return SheetValue::decimal(negate ? -a.as_decimal() : a.as_decimal());
}

bool sheet_number_less(const SheetValue& a, const SheetValue& b)
{
    return sheet_arith_order(a, b) == -1;
}

bool sheet_compare_op(const QString& op, const SheetValue& a, const SheetValue& b)
{
    if (op == u"==")
        return sheet_arith_equal(a, b);
    if (op == u"!=")
        return !sheet_arith_equal(a, b);
    int order = 0;
    if (a.is_number() && b.is_number())
        order = sheet_arith_order(a, b);
    else if (a.is_text() && b.is_text())
        order = sheet_compare(a.as_text(), b.as_text());
    else
        sheet_fail();
    if (order == 2)
        return false;
    if (op == u"<")
        return order < 0;
    if (op == u"<=")
        return order <= 0;
    if (op == u">")
        return order > 0;
    return order >= 0;
}

} // namespace brindle
