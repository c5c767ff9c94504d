// The formula engine alone, over a plain table of texts (no widgets): the
// cases of the language and its functions, references, cycles and the
// bounds that keep hostile tables finite.
#include "file_extract/sheet_formula_evaluator.h"
#include "file_extract/sheet_formula_functions.h"
#include "sheet_formula_table.h"

#include <gtest/gtest.h>

#include <map>

namespace brindle {
namespace {

class MapCells : public SheetCells {
public:
    MapCells(int rows, int cols) : rows_(rows), cols_(cols) { }
    int row_count() const override { return rows_; }
    int column_count() const override { return cols_; }
    bool cell_text(int row, int col, QString& out) const override
    {
        const auto it = cells_.find({row, col});
        if (it == cells_.end())
            return false;
        out = it->second;
        return true;
    }
    void set(const QString& ref, const QString& text)
    {
        const auto [c, r] = SheetFormulaParser::_parse_ref(ref);
        cells_[{int(r), int(c)}] = text;
    }
    void set(int row, int col, const QString& text) { cells_[{row, col}] = text; }

private:
    int rows_;
    int cols_;
    std::map<std::pair<int, int>, QString> cells_;
};

QString shown(const sheet_cases::FormulaCase& fc)
{
    MapCells cells(12, 60);
    for (const auto& [ref, text] : fc.cells)
        cells.set(ref, text);
    cells.set(fc.into, fc.typed);
    SheetFormulaEvaluator ev(cells);
    return sheet_display(ev._eval_formula(fc.typed));
}

void expect_cases(const std::vector<sheet_cases::FormulaCase>& cases)
{
    for (const auto& fc : cases)
        EXPECT_EQ(shown(fc), fc.shows) << fc.typed.toStdString();
}

TEST(SheetFormula, LanguageCases)
{
    expect_cases(sheet_cases::language_cases());
}
TEST(SheetFormula, FunctionCases)
{
    expect_cases(sheet_cases::function_cases());
}
TEST(SheetFormula, FurtherCases)
{
    expect_cases(sheet_cases::extra_cases());
}

TEST(SheetFormula, ReferencesParseAsBijectiveColumnsAndOneBasedRows)
{
    using P = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(SheetFormulaParser::_parse_ref("A1"), P(0, 0));
    EXPECT_EQ(SheetFormulaParser::_parse_ref("z3"), P(25, 2));
    EXPECT_EQ(SheetFormulaParser::_parse_ref("AA1"), P(26, 0));
    EXPECT_EQ(SheetFormulaParser::_parse_ref("AZ1"), P(51, 0));
    EXPECT_EQ(SheetFormulaParser::_parse_ref("BA1"), P(52, 0));
    EXPECT_EQ(SheetFormulaParser::_parse_ref("A0"), P(0, -1));
    EXPECT_EQ(SheetFormulaParser::_parse_ref(QString::fromUtf8("B\uFF12")), P(1, 1));
}

TEST(SheetFormula, TheTableHoldsExactlyTheTwentyNames)
{
    QStringList names = _formula_funcs().keys();
    names.sort();
    EXPECT_EQ(names.join(u','),
              QStringLiteral("ABS,AND,AVERAGE,CONCAT,CONCATENATE,COUNT,IF,LEFT,LEN,LOWER,MAX,MID,MIN,"
                             "OR,RIGHT,ROUND,SQRT,SUM,TRIM,UPPER"));
}

TEST(SheetFormula, CellValuesReadNumbersTextsAndEmpties)
{
    MapCells cells(3, 3);
    cells.set("A1", " 42 ");
    cells.set("B1", "   ");
    cells.set("C1", " =1+1");
    SheetFormulaEvaluator ev(cells);
    EXPECT_EQ(sheet_display(ev._cell_value(0, 0)), "42.0");
    EXPECT_TRUE(ev._cell_value(0, 0).is_decimal());
    EXPECT_EQ(ev._cell_value(1, 0).as_text(), "");
    EXPECT_EQ(ev._cell_value(0, 1).as_text(), "");
    EXPECT_EQ(ev._cell_value(7, 7).as_text(), "");
    EXPECT_EQ(ev._cell_value(2, 0).as_whole(), 2); // a reference evaluates the trimmed formula
    const SheetItems below = ev._range_values("A3", "A5");
    ASSERT_EQ(below.size(), 3u);
    for (const SheetValue& v : below)
        EXPECT_EQ(v.as_text(), "");
}

// "A1+B2" is read without tokens or a tree: it must be read exactly as the
// full grammar reads it, and everything else must be left to the grammar.
TEST(SheetFormula, ReferencePairsReadAsTheGrammarReadsThem)
{
    const std::vector<std::pair<const char*, bool>> texts = {{"A1+B2", true},
                                                             {"a1*zz10", true},
                                                             {"A0-B1", true},
                                                             {"C3/C3", true},
                                                             {"A01+B1", true},
                                                             {"ABCDEFG1+A1", true},
                                                             {"A1+B123456789", true},
                                                             {"ABCDEFGH1+A1", false},
                                                             {"A1+B1234567890", false},
                                                             {"A1 +B1", false},
                                                             {"A1+B1 ", false},
                                                             {"A1**B1", false},
                                                             {"A1//B1", false},
                                                             {"A1&B1", false},
                                                             {"A1%B1", false},
                                                             {"A1+B1:C2", false},
                                                             {"A1+SUM", false},
                                                             {"A1+B1)", false},
                                                             {"A1+1", false},
                                                             {"A+B1", false},
                                                             {"A1+B", false},
                                                             {"AÙ£+B1", false},
                                                             {"Bï¼+A1", false},
                                                             {"A1+B1+C1", false},
                                                             {"", false}};
    for (const auto& [text, pair_form] : texts) {
        const QString formula = QString::fromUtf8(text);
        const auto pair = SheetFormulaParser::parse_ref_pair(formula);
        EXPECT_EQ(pair.has_value(), pair_form) << text;
        if (!pair)
            continue;
        const auto tree = SheetFormulaParser::parse(formula);
        ASSERT_TRUE(tree) << text;
        const SheetNode& root = tree->nodes[std::size_t(tree->root)];
        ASSERT_EQ(root.type, SheetNode::Type::Binary) << text;
        EXPECT_EQ(root.op, QString(QChar(pair->op))) << text;
        const SheetNode& a = tree->nodes[std::size_t(root.kids[0])];
        const SheetNode& b = tree->nodes[std::size_t(root.kids[1])];
        ASSERT_TRUE(a.type == SheetNode::Type::Ref && b.type == SheetNode::Type::Ref) << text;
        EXPECT_EQ(std::make_pair(a.col, a.row), std::make_pair(pair->col1, pair->row1)) << text;
        EXPECT_EQ(std::make_pair(b.col, b.row), std::make_pair(pair->col2, pair->row2)) << text;
    }
}

// Parentheses send the same formula through the full grammar and tree.
TEST(SheetFormula, ReferencePairsEvaluateAsTheirTree)
{
    MapCells cells(4, 4);
    cells.set("A1", "1.5");
    cells.set("B1", "0");
    cells.set("C1", "abc");
    cells.set("A2", "=7");
    cells.set("B2", "=A2*A2");
    cells.set("C2", "=C2+A1");
    cells.set("A3", "=B3-A1");
    cells.set("B3", "=A3/A1");
    cells.set("C3", "=\"x\"");
    const QStringList refs = {"A1", "B1", "C1", "D1", "A2", "B2", "C2", "A3", "B3", "C3", "Z9"};
    for (const QString& a : refs) {
        for (const QString& b : refs) {
            for (const QChar op : QStringView(u"+-*/")) {
                const QString plain = a + op + b;
                SheetFormulaEvaluator pair_ev(cells);
                SheetFormulaEvaluator tree_ev(cells);
                EXPECT_EQ(sheet_display(pair_ev._eval_formula("=" + plain)),
                          sheet_display(tree_ev._eval_formula("=(" + plain + ")")))
                    << plain.toStdString();
            }
        }
    }
}

TEST(SheetFormula, MutualReferencesEndInCircAndSharedCellsDoNot)
{
    MapCells cells(3, 3);
    cells.set("A1", "=B1");
    cells.set("B1", "=A1");
    cells.set("C1", "=A2+A2");
    cells.set("A2", "=1");
    SheetFormulaEvaluator ev(cells);
    EXPECT_EQ(sheet_display(ev._eval_formula("=B1")), "#CIRC!");
    EXPECT_EQ(sheet_display(ev._eval_formula("=A2+A2")), "2");
}

// Formulas cut off right after a call's "(" or ",", and references with
// runs of letters or digits far past any cell, are refused without reading
// past the tokens or overflowing the column and row numbers.
TEST(SheetFormula, CutOffCallsAndOverlongReferencesAreRefused)
{
    MapCells cells(3, 3);
    cells.set("A1", "2");
    SheetFormulaEvaluator ev(cells);
    const QString letters14 = QString(14, u'Z');
    const QString digits19 = QString(19, u'9');
    const QStringList refused = {"=SUM(",
                                 "=B(",
                                 "=MAX(A1,",
                                 "=IF(1,2,",
                                 "=SUM(A1:A2,",
                                 "=MIN(A1:A2",
                                 "=" + letters14 + "1+A1",
                                 "=A" + digits19 + "+A1",
                                 "=A1+" + letters14 + "1",
                                 "=A1+B" + digits19,
                                 "=SUM(A1:" + letters14 + "9)"};
    for (const QString& formula : refused)
        EXPECT_EQ(sheet_display(ev._eval_formula(formula)), "#ERR!") << formula.toStdString();
    EXPECT_EQ(sheet_display(ev._eval_formula("=SUM(A1:A2)")), "2.0");
    for (const QString& outside : {"=A" + QString(40, u'9'), "=" + letters14 + digits19})
        EXPECT_EQ(sheet_display(ev._eval_formula(outside)), "") << outside.toStdString(); // past the table
    using P = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(SheetFormulaParser::_parse_ref(letters14 + digits19),
              P(SheetFormulaParser::kOutside, SheetFormulaParser::kOutside));
}

// A chain deeper than the bound, a lattice that doubles its work per
// level, a ring and huge powers all end with an error text, not a crash.
TEST(SheetFormula, BoundsTurnRunawayTablesIntoErrors)
{
    const int n = 10000;
    MapCells chain(n, 1);
    for (int r = 0; r < n - 1; ++r)
        chain.set(r, 0, QStringLiteral("=A%1+1").arg(r + 2));
    chain.set(n - 1, 0, "1");
    SheetFormulaEvaluator deep(chain);
    EXPECT_EQ(sheet_display(deep._eval_formula("=A1")), "#ERR!");
    EXPECT_EQ(sheet_display(deep._eval_formula(QStringLiteral("=A%1").arg(n - 50))), "51.0");

    MapCells lattice(60, 1);
    lattice.set(0, 0, "1");
    for (int r = 1; r < 60; ++r)
        lattice.set(r, 0, QStringLiteral("=A%1+A%1").arg(r));
    SheetFormulaEvaluator wide(lattice);
    EXPECT_EQ(sheet_display(wide._eval_formula("=A60")), "#ERR!");
    EXPECT_EQ(sheet_display(wide._eval_formula("=A5")), "16.0");

    MapCells ring(1000, 1);
    for (int r = 0; r < 1000; ++r)
        ring.set(r, 0, QStringLiteral("=A%1").arg((r + 1) % 1000 + 1));
    SheetFormulaEvaluator round(ring);
    const QString ring_result = sheet_display(round._eval_formula("=A1"));
    EXPECT_TRUE(ring_result == "#ERR!" || ring_result == "#CIRC!") << ring_result.toStdString();

    MapCells small(2, 2);
    SheetFormulaEvaluator ev(small);
    EXPECT_EQ(sheet_display(ev._eval_formula("=99**99**99")), "#ERR!");
    EXPECT_EQ(sheet_display(ev._eval_formula("=SUM(A1:ZZZ9999999)")), "#ERR!");
    EXPECT_EQ(sheet_display(ev._eval_formula("=" + QString(5000, u'(') + "1" + QString(5000, u')'))), "#ERR!");
    EXPECT_EQ(sheet_display(ev._eval_formula("=" + QString(5000, u'-') + "1")), "#ERR!");
    // After a failed evaluation the budget starts afresh.
    EXPECT_EQ(sheet_display(ev._eval_formula("=1+1")), "2");
}

TEST(SheetFormula, DisplayFormsOfDecimals)
{
    const std::vector<std::pair<double, const char*>> cases = {
        {3.0, "3.0"},    {0.5, "0.5"},        {0.0001, "0.0001"},  {1234567890123456.0, "1234567890123456.0"},
        {1e16, "1e+16"}, {1.5e16, "1.5e+16"}, {1e-5, "1e-05"},     {1.5e-7, "1.5e-07"},
        {-0.0, "-0.0"},  {1e100, "1e+100"},   {123.456, "123.456"}};
    for (const auto& [x, text] : cases)
        EXPECT_EQ(sheet_decimal_display(x), QString::fromLatin1(text)) << text;
    EXPECT_EQ(_as_str(SheetValue::decimal(1e20)), "100000000000000000000");
    EXPECT_EQ(_as_str(SheetValue::decimal(-0.0)), "0");
}

} // namespace
} // namespace brindle
