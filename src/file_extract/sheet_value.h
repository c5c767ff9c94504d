#pragma once
// The values of the spreadsheet's formulas: an exact whole number (int64,
// arithmetic checked), an IEEE double, a text, a boolean, or a range value
// (the cells' values in row-major order, never empty). Their display form is
// what a formula cell shows once evaluated. Pure code, no widgets.
#include <QString>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace brindle {

struct SheetValue;
using SheetItems = std::vector<SheetValue>;

struct SheetValue {
    struct Range {
        std::shared_ptr<const SheetItems> items;
    };
    std::variant<std::int64_t, double, QString, bool, Range> v;

    static SheetValue whole(std::int64_t x) { return {x}; }
    static SheetValue decimal(double x) { return {x}; }
    static SheetValue text(QString x) { return {std::move(x)}; }
    static SheetValue boolean(bool x) { return {x}; }
    static SheetValue range(SheetItems items) { return {Range{std::make_shared<const SheetItems>(std::move(items))}}; }

    bool is_whole() const { return std::holds_alternative<std::int64_t>(v); }
    bool is_decimal() const { return std::holds_alternative<double>(v); }
    bool is_text() const { return std::holds_alternative<QString>(v); }
    bool is_bool() const { return std::holds_alternative<bool>(v); }
    bool is_range() const { return std::holds_alternative<Range>(v); }
    // Whole, decimal or boolean: what arithmetic accepts.
    bool is_number() const { return !is_text() && !is_range(); }

    std::int64_t as_whole() const { return std::get<std::int64_t>(v); }
    double as_decimal() const { return std::get<double>(v); }
    const QString& as_text() const { return std::get<QString>(v); }
    bool as_bool() const { return std::get<bool>(v); }
    const SheetItems& as_range() const { return *std::get<Range>(v).items; }
};

// Shortest round-trip digits laid out fixed for 1e-4 <= |x| < 1e16, else
// with an exponent of at least two digits ("2.0", "1e-05", "1e+16", "inf").
QString sheet_decimal_display(double x);
// The display form of any value; a range as "[1.0, '', 'abc']".
QString sheet_display(const SheetValue& value);

} // namespace brindle

namespace brindle {

// A formula's failure: "#DIV/0!", "#ERR!", or a bound of the evaluation
// (depth, work, range size, number or text size) that fails the outermost
// formula with "#ERR!" rather than only the cell where it was met.
struct SheetFault {
    enum class Kind { DivZero, Error, Bound };
    Kind kind = Kind::Error;
};

[[noreturn]] inline void sheet_fail(SheetFault::Kind kind = SheetFault::Kind::Error)
{
    throw SheetFault{kind};
}

} // namespace brindle
