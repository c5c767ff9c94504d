#pragma once
// The operators of the formula language on SheetValues: whole numbers stay
// exact (int64; an overflow is a bound failure), a decimal operand makes the
// result a double, booleans count as 1 and 0, "+" also joins texts. Every
// pairing the language does not define throws SheetFault.
#include "file_extract/sheet_value.h"

namespace brindle {

// The texts longer than this are refused, so joins cannot exhaust memory.
inline constexpr qsizetype kSheetMaxTextLength = qsizetype(1) << 24;

// "+", "-", "*", "/", "//", "%" or "**".
SheetValue sheet_binary(const QString& op, const SheetValue& a, const SheetValue& b);
// Prefix "-" (negate true) or "+".
SheetValue sheet_unary(bool negate, const SheetValue& a);
// "==", "!=", "<", "<=", ">" or ">=".
bool sheet_compare_op(const QString& op, const SheetValue& a, const SheetValue& b);
// Numeric order of two numbers (booleans as 1 and 0), exact across kinds;
// false both ways when either is not-a-number.
bool sheet_number_less(const SheetValue& a, const SheetValue& b);
// The double of a number; booleans as 1.0 and 0.0.
double sheet_to_double(const SheetValue& a);

} // namespace brindle
