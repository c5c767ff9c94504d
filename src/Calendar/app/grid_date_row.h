#pragma once
// The row of a day cell that holds the day number and the lunar text. It is
// transparent whatever the sheets say (the cell shows through), so it skips
// the styled background a plain widget under a style sheet paints at every
// repaint.
#include <QWidget>

namespace brindle {

class GridDateRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    bool event(QEvent* event) override;
};

} // namespace brindle
