#include "file_extract/sheet_formula_evaluator.h"

#include "file_extract/sheet_arithmetic.h"
#include "file_extract/sheet_formula_functions.h"
#include "file_extract/sheet_text.h"

namespace brindle {

namespace {

using Kind = SheetFault::Kind;

QString sheet_eval_fault_text(Kind kind)
{
    return kind == Kind::DivZero ? QStringLiteral("#DIV/0!") : QStringLiteral("#ERR!");
}

} // namespace

bool SheetVisited::contains(const SheetVisited* set, std::int64_t col, std::int64_t row)
{
    for (; set; set = set->parent)
        if (set->col == col && set->row == row)
            return true;
    return false;
}

SheetValue SheetFormulaEvaluator::_lit(const SheetValue& v)
{
    return v.is_range() ? SheetValue::text(sheet_display(v)) : v;
}

QString SheetFormulaEvaluator::bound_fault_text()
{
    return sheet_eval_fault_text(Kind::Bound);
}

SheetFormulaEvaluator::Level::Level(SheetFormulaEvaluator& ev) : depth_(ev.eval_depth_)
{
    ev.spend(1);
    if (depth_ >= kMaxEvalDepth)
        sheet_fail(Kind::Bound);
    ++depth_;
}

void SheetFormulaEvaluator::spend(std::int64_t units)
{
    work_ += units;
    if (work_ > kWorkBudget || (pass_budget_ && !pass_budget_->spend(units)))
        sheet_fail(Kind::Bound);
}

SheetValue SheetFormulaEvaluator::_eval_formula(const QString& expr, const SheetVisited* stack)
{
    if (!expr.startsWith(u'='))
        return SheetValue::text(expr);
    const bool outermost = cell_depth_ == 0;
    if (outermost)
        work_ = 0;
    try {
        if (const auto pair = SheetFormulaParser::parse_ref_pair(QStringView(expr).mid(1)))
            return eval_ref_pair(*pair, stack);
        const auto tree = SheetFormulaParser::parse(QStringView(expr).mid(1));
        if (!tree)
            return SheetValue::text(QStringLiteral("#ERR!"));
        return eval(*tree, tree->root, stack);
    } catch (const SheetFault& fault) {
        if (fault.kind == Kind::Bound && !outermost)
            throw;
        return SheetValue::text(sheet_eval_fault_text(fault.kind));
    }
}

SheetValue SheetFormulaEvaluator::_cell_value(std::int64_t col, std::int64_t row, const SheetVisited* stack)
{
    spend(1);
    if (row < 0 || col < 0 || row >= cells_.row_count() || col >= cells_.column_count())
        return SheetValue::text(QString());
    QString raw;
    if (!cells_.cell_text(int(row), int(col), raw))
        return SheetValue::text(QString());
    const QString text = sheet_trimmed(raw);
    if (text.isEmpty())
        return SheetValue::text(QString());
    if (text.startsWith(u'=')) {
        if (SheetVisited::contains(stack, col, row))
            return SheetValue::text(QStringLiteral("#CIRC!"));
        if (cell_depth_ >= kMaxCellDepth)
            sheet_fail(Kind::Bound);
        const SheetVisited here{col, row, stack};
        ++cell_depth_;
        struct Leave {
            int& depth_;
            ~Leave() { --depth_; }
        } leave{cell_depth_};
        return _eval_formula(text, &here);
    }
    if (const auto d = sheet_decimal_text(text))
        return SheetValue::decimal(*d);
    return SheetValue::text(text);
}

SheetItems SheetFormulaEvaluator::_range_values(const QString& a, const QString& b, const SheetVisited* stack)
{
    const auto [c1, r1] = SheetFormulaParser::_parse_ref(a);
    const auto [c2, r2] = SheetFormulaParser::_parse_ref(b);
    return range_cells(c1, r1, c2, r2, stack);
}

SheetItems SheetFormulaEvaluator::range_cells(std::int64_t c1, std::int64_t r1, std::int64_t c2, std::int64_t r2,
                                              const SheetVisited* stack)
{
    const std::int64_t top = std::min(r1, r2);
    const std::int64_t bottom = std::max(r1, r2);
    const std::int64_t left = std::min(c1, c2);
    const std::int64_t right = std::max(c1, c2);
    const std::int64_t rows = bottom - top + 1;
    const std::int64_t cols = right - left + 1;
    if (rows > kMaxRangeCells || cols > kMaxRangeCells || rows * cols > kMaxRangeCells)
        sheet_fail(Kind::Bound);
    SheetItems out;
    out.reserve(std::size_t(rows * cols));
    for (std::int64_t r = top; r <= bottom; ++r)
        for (std::int64_t c = left; c <= right; ++c)
            out.push_back(_cell_value(c, r, stack));
    return out;
}

// The steps of eval() over Binary(op, Ref, Ref), in the same order, with
// the same work, depth and faults.
SheetValue SheetFormulaEvaluator::eval_ref_pair(const SheetRefPair& pair, const SheetVisited* stack)
{
    static const QString kPairOps[] = {QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"),
                                       QStringLiteral("/")};
    const Level level(*this);
    SheetValue left;
    {
        const Level ref(*this);
        left = _lit(_cell_value(pair.col1, pair.row1, stack));
    }
    SheetValue right;
    {
        const Level ref(*this);
        right = _lit(_cell_value(pair.col2, pair.row2, stack));
    }
    const QString& op = pair.op == u'+' ? kPairOps[0]
        : pair.op == u'-'               ? kPairOps[1]
        : pair.op == u'*'               ? kPairOps[2]
                                        : kPairOps[3];
    return sheet_binary(op, left, right);
}

SheetValue SheetFormulaEvaluator::eval(const SheetFormulaTree& tree, int index, const SheetVisited* stack)
{
    const Level level(*this);
    const SheetNode& node = tree.nodes[std::size_t(index)];
    switch (node.type) {
    case SheetNode::Type::Whole:
        if (node.whole_overflow)
            sheet_fail(Kind::Bound);
        return SheetValue::whole(node.whole);
    case SheetNode::Type::Decimal:
        return SheetValue::decimal(node.decimal);
    case SheetNode::Type::Text:
        return SheetValue::text(node.text);
    case SheetNode::Type::Word:
        if (node.text == u"True" || node.text == u"False")
            return SheetValue::boolean(node.text == u"True");
        sheet_fail();
    case SheetNode::Type::Ref:
        return _lit(_cell_value(node.col, node.row, stack));
    case SheetNode::Type::Range: {
        SheetItems items = range_cells(node.col, node.row, node.col2, node.row2, stack);
        for (SheetValue& item : items)
            item = _lit(item);
        return SheetValue::range(std::move(items));
    }
    case SheetNode::Type::Call: {
        const auto& table = _formula_funcs();
        const auto fn = table.constFind(node.text);
        if (fn == table.constEnd())
            sheet_fail();
        SheetItems args;
        args.reserve(node.kids.size());
        for (int kid : node.kids)
            args.push_back(eval(tree, kid, stack));
        return (*fn)(args);
    }
    case SheetNode::Type::Unary:
        return sheet_unary(node.op == u"-", eval(tree, node.kids[0], stack));
    case SheetNode::Type::Binary: {
        const SheetValue left = eval(tree, node.kids[0], stack);
        return sheet_binary(node.op, left, eval(tree, node.kids[1], stack));
    }
    case SheetNode::Type::Compare: {
        SheetValue left = eval(tree, node.kids[0], stack);
        for (std::size_t i = 0; i < node.ops.size(); ++i) {
            SheetValue right = eval(tree, node.kids[i + 1], stack);
            if (!sheet_compare_op(node.ops[i], left, right))
                return SheetValue::boolean(false);
            left = std::move(right);
        }
        return SheetValue::boolean(true);
    }
    }
    sheet_fail();
}

} // namespace brindle
