#include "caculator/calc_display.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

namespace brindle {

CalcDisplay::CalcDisplay(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    // The line's own menu would copy the shortened text.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QStringLiteral("复制"), this);
    connect(copy, &QAction::triggered, this, &CalcDisplay::copy_value);
    addAction(copy);
}

void CalcDisplay::show_value(const QString& value, const QString& shown)
{
    value_ = value;
    setText(shown);
}

void CalcDisplay::copy_value() const
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(value_.isEmpty() ? text() : value_);
}

void CalcDisplay::keyPressEvent(QKeyEvent* ev)
{
    if (ev->matches(QKeySequence::Copy)) {
        copy_value();
        ev->accept();
        return;
    }
    QLineEdit::keyPressEvent(ev);
}

} // namespace brindle

#include "moc_calc_display.cpp"
