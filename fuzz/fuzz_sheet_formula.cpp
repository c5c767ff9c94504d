// The spreadsheet formula language: the input's first line is a formula,
// the lines after it fill a 4 x 4 table row by row (a cell may hold a
// formula too). The parser, the reference-pair shortcut and the evaluator
// under a command budget run on it; the shortcut must read the same tree
// the grammar reads.
#include "file_extract/sheet_formula_evaluator.h"

#include <QStringList>

#include <cstdlib>

namespace {

class FuzzCells : public brindle::SheetCells {
public:
    explicit FuzzCells(const QStringList& lines) : lines_(lines) { }
    int row_count() const override { return 4; }
    int column_count() const override { return 4; }
    bool cell_text(int row, int col, QString& out) const override
    {
        const int k = 1 + row * 4 + col;
        if (k >= lines_.size())
            return false;
        out = lines_[k];
        return true;
    }

private:
    const QStringList& lines_;
};

void check_ref_pair_matches_tree(QStringView formula)
{
    const auto pair = brindle::SheetFormulaParser::parse_ref_pair(formula);
    if (!pair)
        return;
    const auto tree = brindle::SheetFormulaParser::parse(formula);
    if (!tree)
        std::abort();
    const brindle::SheetNode& root = tree->nodes[std::size_t(tree->root)];
    if (root.type != brindle::SheetNode::Type::Binary || root.kids.size() != 2)
        std::abort();
    const brindle::SheetNode& a = tree->nodes[std::size_t(root.kids[0])];
    const brindle::SheetNode& b = tree->nodes[std::size_t(root.kids[1])];
    if (a.col != pair->col1 || a.row != pair->row1 || b.col != pair->col2 || b.row != pair->row2)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n');
    const QString formula = lines[0].startsWith(u'=') ? lines[0] : u'=' + lines[0];
    check_ref_pair_matches_tree(QStringView(formula).mid(1));
    FuzzCells cells(lines);
    brindle::SheetFormulaEvaluator evaluator(cells);
    // A small shared budget, as the grid gives each command: runs stay
    // short, and the budget's own way of failing is fuzzed too.
    brindle::SheetPassBudget budget(100'000, std::chrono::hours(1));
    evaluator.set_pass_budget(&budget);
    (void)brindle::sheet_display(evaluator._eval_formula(formula));
    return 0;
}
