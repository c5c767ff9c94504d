#pragma once
// The calculator's read-only display line. It may show a shortened form of
// its value (the beginning and an ellipsis, when even the smallest font does
// not fit it); copying, by the keyboard or the context menu, always takes the
// whole value.
#include <QLineEdit>

namespace brindle {

class CalcDisplay : public QLineEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalcDisplay)
public:
    explicit CalcDisplay(QWidget* parent = nullptr);

    // Shows `shown` for the value `value`.
    void show_value(const QString& value, const QString& shown);
    QString value() const { return value_; }
    void copy_value() const;

protected:
    void keyPressEvent(QKeyEvent* ev) override;

private:
    QString value_;
};

} // namespace brindle
