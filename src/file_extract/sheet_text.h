#pragma once
// Text rules shared by the spreadsheet's cells and formulas: Unicode white
// space, decimal digits of every script, code-point length, cutting and
// ordering, and the number forms that cell texts and formula texts spell.
// Numbers too large for a double read as infinities, never as failures.
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace brindle {

// White space as the trimming of cells and TRIM understand it: the Unicode
// white-space characters (ideographic space included) and U+001C..U+001F.
bool sheet_is_space(char32_t cp);
QString sheet_trimmed(const QString& s);
// The value of a Unicode decimal digit (category Nd), else -1.
int sheet_digit_value(char32_t cp);

std::int64_t sheet_length(const QString& s); // in code points
// Code points a..b-1 after both are normalised (negative counts from the
// end, then limited to 0..n); empty when b <= a.
QString sheet_cut(const QString& s, std::int64_t a, std::int64_t b);
// <0, 0, >0 by code point, a proper beginning being the smaller.
int sheet_compare(const QString& a, const QString& b);

// ASCII decimal text to a double in the C locale: overflow gives an
// infinity, underflow zero.
double sheet_ascii_to_double(const std::string& ascii);
// A cell's plain decimal number: the whole text matches -?\d+(\.\d+)?.
std::optional<double> sheet_decimal_text(const QString& text);
// A formula's number conversion of a text: sign, digits, optional point and
// exponent, or inf/infinity/nan; white space at both ends ignored.
std::optional<double> sheet_float_text(const QString& text);
// Sign and digits only, white space ignored; none past int64.
std::optional<std::int64_t> sheet_whole_text(const QString& text);

} // namespace brindle
