#pragma once
// Evaluates spreadsheet formulas against a table of cell texts: A1
// references and ranges read other cells (a referenced formula cell is
// evaluated in place, its path carried in a visited set so a cycle reads
// "#CIRC!"), and every failure of the formula becomes "#DIV/0!" or "#ERR!".
// Bounds keep hostile tables finite: kMaxCellDepth nested formula cells,
// kWorkBudget nodes and cell reads per outermost evaluation, kMaxRangeCells
// per range; past any of them the outermost formula is "#ERR!". A shared
// SheetPassBudget, when given, bounds all evaluations of one command
// together, failing them the same way once it is spent. No caching:
// results match the one-pass rules exactly. Pure code, no widgets; an
// evaluator is used on one thread at a time.
#include "file_extract/sheet_formula_parser.h"
#include "file_extract/sheet_pass_budget.h"
#include "file_extract/sheet_value.h"

namespace brindle {

// The cells the evaluator reads: a cell without an item gives false.
class SheetCells {
public:
    virtual ~SheetCells() = default;
    virtual int row_count() const = 0;
    virtual int column_count() const = 0;
    virtual bool cell_text(int row, int col, QString& out) const = 0;
};

// The formula cells on the current chain of references, one node per
// level on the native stack; a level never changes the set it was given.
struct SheetVisited {
    std::int64_t col = 0;
    std::int64_t row = 0;
    const SheetVisited* parent = nullptr;
    static bool contains(const SheetVisited* set, std::int64_t col, std::int64_t row);
};

class SheetFormulaEvaluator {
public:
    static constexpr int kMaxCellDepth = 100;
    static constexpr std::int64_t kWorkBudget = 4'000'000;
    static constexpr std::int64_t kMaxRangeCells = 1'000'000;
    // Nested operator and call levels over all formula cells of a chain.
    static constexpr int kMaxEvalDepth = 2000;

    explicit SheetFormulaEvaluator(const SheetCells& cells) : cells_(cells) { }

    // A text not beginning with "=" comes back unchanged as text.
    SheetValue _eval_formula(const QString& expr, const SheetVisited* stack = nullptr);
    SheetValue _cell_value(std::int64_t col, std::int64_t row, const SheetVisited* stack = nullptr);
    SheetItems _range_values(const QString& a, const QString& b, const SheetVisited* stack = nullptr);
    static SheetValue _lit(const SheetValue& v);
    // The text of a formula failed by a bound ("#ERR!").
    static QString bound_fault_text();

    // Every unit spent from now on also draws on this budget; null drops it.
    void set_pass_budget(SheetPassBudget* budget) { pass_budget_ = budget; }

private:
    // One node of evaluation: spends a unit of work and a level of depth.
    class Level {
    public:
        explicit Level(SheetFormulaEvaluator& ev);
        ~Level() { --depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        int& depth_;
    };

    SheetValue eval(const SheetFormulaTree& tree, int node, const SheetVisited* stack);
    SheetValue eval_ref_pair(const SheetRefPair& pair, const SheetVisited* stack);
    SheetItems range_cells(std::int64_t c1, std::int64_t r1, std::int64_t c2, std::int64_t r2,
                           const SheetVisited* stack);
    void spend(std::int64_t units);

    const SheetCells& cells_;
    int cell_depth_ = 0;
    int eval_depth_ = 0;
    std::int64_t work_ = 0;
    SheetPassBudget* pass_budget_ = nullptr;
};

} // namespace brindle
