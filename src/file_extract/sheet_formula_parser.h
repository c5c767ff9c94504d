#pragma once
// Reads a formula (the text after "=") into a syntax tree, checking the
// whole grammar before anything is evaluated: tokens, six precedence levels
// (comparison chain, sum, product, sign, power, operand), calls, and ranges
// only as a whole argument or the whole formula. Nesting deeper than
// kMaxNesting is refused, so a hostile formula cannot exhaust the stack.
// Pure code; the tree is flat (nodes refer to each other by index).
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace brindle {

struct SheetNode {
    enum class Type { Whole, Decimal, Text, Word, Ref, Range, Call, Unary, Binary, Compare };
    Type type = Type::Whole;
    std::int64_t whole = 0;
    bool whole_overflow = false; // a literal past the whole-number bound
    double decimal = 0;
    QString text;         // text literal, word or function name
    std::int64_t col = 0; // reference; range corner one
    std::int64_t row = 0;
    std::int64_t col2 = 0; // range corner two
    std::int64_t row2 = 0;
    QString op;               // unary or binary operator
    std::vector<QString> ops; // comparison chain operators
    std::vector<int> kids;    // operands or arguments
};

struct SheetFormulaTree {
    std::vector<SheetNode> nodes;
    int root = -1;
};

// The commonest formula, two references joined by one of + - * / with no
// space ("A1+B2"): the tree Binary(op, Ref, Ref), read without one.
struct SheetRefPair {
    std::int64_t col1 = 0;
    std::int64_t row1 = 0;
    std::int64_t col2 = 0;
    std::int64_t row2 = 0;
    char16_t op = u'+';
};

class SheetFormulaParser {
public:
    static constexpr int kMaxNesting = 200;
    // Letters or digits past these lengths name no cell of any table.
    static constexpr int kMaxRefLetters = 7;
    static constexpr int kMaxRefDigits = 9;
    static constexpr std::int64_t kOutside = std::int64_t(1) << 40;

    // None when the formula breaks the grammar.
    static std::optional<SheetFormulaTree> parse(QStringView formula);
    // None unless the formula is exactly a SheetRefPair; parse() reads the
    // same text to the same tree.
    static std::optional<SheetRefPair> parse_ref_pair(QStringView formula);
    // (column, row), zero-based, of a text already matched as a reference;
    // an over-long part gives kOutside.
    static std::pair<std::int64_t, std::int64_t> _parse_ref(const QString& ref);
};

} // namespace brindle
