#pragma once
// The calculator's input logic without widgets: the expression being typed,
// how every key changes it, the pending two-operand entry, and what the
// display line shows. The widget forwards its keys here and shows
// `display()`; a refresh (the expression shown, or "0") also fits the
// display font, a direct text (prompt, "错误") does not.
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace brindle {

class CalculatorSession {
public:
    using DisplayCall = std::function<void(const QString&)>;

    // `on_refresh` runs after a refresh with the text now shown, `on_direct`
    // when a prompt or "错误" is written straight into the display; either
    // may be empty.
    explicit CalculatorSession(DisplayCall on_refresh = {}, DisplayCall on_direct = {});

    void _push(const QString& ch, const QString& kind = QStringLiteral("dig"));
    void _push_const(const QString& name);
    void _op_open(const QString& ch = QStringLiteral("("));
    void _clear();
    void _backspace();
    void _apply_mono(const QString& fn);
    void _apply_binary(const QString& fn);
    void _equals();
    // The keyboard: true when the key was one of the calculator's.
    bool press_key(const QString& text, int key);

    // Shows `expr` (or "0") and reports it through on_refresh.
    void _refresh();
    std::optional<QString> _current_x() const;

    const QString& expr() const { return expr_; }
    bool just_evaluated() const { return just_evaluated_; }
    const std::optional<std::pair<QString, QString>>& pending() const { return pending_; }
    const QString& display() const { return display_; }

private:
    void show_direct(const QString& text);
    void evaluate_into_expr(const QString& text);

    DisplayCall on_refresh_;
    DisplayCall on_direct_;
    QString expr_;
    bool just_evaluated_ = false;
    std::optional<std::pair<QString, QString>> pending_; // (function, x)
    QString display_ = QStringLiteral("0");
};

} // namespace brindle
