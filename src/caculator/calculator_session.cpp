#include "caculator/calculator_session.h"

#include "caculator/calc_error.h"
#include "caculator/calc_evaluate.h"

#include <Qt>

namespace brindle {

namespace calculator_session_detail {

const QString kError = QStringLiteral("错误");
const QString kPrompt = QStringLiteral("请输入 y，然后按 =");

// True when the number being typed at the end of `expr` already has a point.
bool tail_has_point(const QString& expr)
{
    int points = 0;
    for (qsizetype i = expr.size() - 1; i >= 0; --i) {
        const QChar c = expr.at(i);
        if (c == QLatin1Char('.')) {
            if (++points > 1)
                break;
        } else if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            break;
        }
    }
    return points > 0;
}

} // namespace calculator_session_detail

using namespace calculator_session_detail;

CalculatorSession::CalculatorSession(DisplayCall on_refresh, DisplayCall on_direct)
    : on_refresh_(std::move(on_refresh)), on_direct_(std::move(on_direct))
{
}

void CalculatorSession::_refresh()
{
    display_ = expr_.isEmpty() ? QStringLiteral("0") : expr_;
    if (on_refresh_)
        on_refresh_(display_);
}

void CalculatorSession::show_direct(const QString& text)
{
    display_ = text;
    if (on_direct_)
        on_direct_(display_);
}

std::optional<QString> CalculatorSession::_current_x() const
{
    const QString x = expr_.trimmed();
    if (x.isEmpty())
        return std::nullopt;
    return x;
}

void CalculatorSession::_push(const QString& ch, const QString& kind)
{
    if (just_evaluated_) {
        if (kind != QLatin1String("op"))
            expr_.clear();
        just_evaluated_ = false;
    }
    if (expr_ == QLatin1String("0") && kind == QLatin1String("dig") && ch != QLatin1String("."))
        expr_.clear();
    if (ch == QLatin1String(".") && tail_has_point(expr_))
        return;
    expr_ += ch;
    _refresh();
}

void CalculatorSession::_push_const(const QString& name)
{
    if (just_evaluated_) {
        expr_.clear();
        just_evaluated_ = false;
    }
    if (expr_ == QLatin1String("0"))
        expr_.clear();
    expr_ += name;
    _refresh();
}

void CalculatorSession::_op_open(const QString& ch)
{
    if (just_evaluated_) {
        expr_.clear();
        just_evaluated_ = false;
    }
    expr_ += ch;
    _refresh();
}

void CalculatorSession::_clear()
{
    expr_.clear();
    pending_.reset();
    just_evaluated_ = false;
    _refresh();
}

void CalculatorSession::_backspace()
{
    if (just_evaluated_) {
        expr_.clear();
        just_evaluated_ = false;
    } else if (!expr_.isEmpty()) {
        expr_.chop(1);
    }
    _refresh();
}

void CalculatorSession::evaluate_into_expr(const QString& text)
{
    try {
        const QString result = calc_evaluate(text);
        expr_ = result;
        just_evaluated_ = true;
        _refresh();
    } catch (const CalcError&) {
        expr_.clear();
        just_evaluated_ = true;
        show_direct(kError);
    }
}

void CalculatorSession::_apply_mono(const QString& fn)
{
    const std::optional<QString> x = _current_x();
    if (!x)
        return;
    evaluate_into_expr(QStringLiteral("%1(radians(%2))").arg(fn, *x));
}

void CalculatorSession::_apply_binary(const QString& fn)
{
    const std::optional<QString> x = _current_x();
    if (!x)
        return;
    pending_ = std::make_pair(fn, *x);
    expr_.clear();
    just_evaluated_ = false;
    show_direct(kPrompt);
}

void CalculatorSession::_equals()
{
    if (pending_) {
        const QString y = expr_.trimmed();
        if (y.isEmpty())
            return;
        const auto [fn, x] = *pending_;
        pending_.reset();
        evaluate_into_expr(QStringLiteral("%1(%2, %3)").arg(fn, x, y));
        return;
    }
    if (expr_.isEmpty())
        return;
    evaluate_into_expr(expr_);
}

bool CalculatorSession::press_key(const QString& text, int key)
{
    if (text.size() == 1) {
        const QChar c = text.at(0);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            _push(text, QStringLiteral("dig"));
            return true;
        }
        if (c == QLatin1Char('.')) {
            _push(text, QStringLiteral("dig"));
            return true;
        }
        if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            _push(text, QStringLiteral("op"));
            return true;
        }
        if (c == QLatin1Char('*')) {
            _push(QString(QChar(0x00D7)), QStringLiteral("op"));
            return true;
        }
        if (c == QLatin1Char('/')) {
            _push(QString(QChar(0x00F7)), QStringLiteral("op"));
            return true;
        }
        if (c == QLatin1Char('(')) {
            _op_open(QStringLiteral("("));
            return true;
        }
        if (c == QLatin1Char(')')) {
            _push(QStringLiteral(")"), QStringLiteral("op"));
            return true;
        }
    }
    if (key == Qt::Key_Enter || key == Qt::Key_Return || key == Qt::Key_Equal) {
        _equals();
        return true;
    }
    if (key == Qt::Key_Backspace) {
        _backspace();
        return true;
    }
    if (key == Qt::Key_Escape) {
        _clear();
        return true;
    }
    return false;
}

} // namespace brindle
