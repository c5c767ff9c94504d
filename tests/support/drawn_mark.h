#pragma once
// A holiday mark as the screen shows it: its label drawn offscreen, the
// ground read inside its rounded edge and the letter as the drawn pixel that
// stands out most from that ground.
#include <QColor>

class QWidget;

namespace brindle::test {

struct DrawnMark {
    QColor ground;
    QColor letter;
};

DrawnMark drawn_mark(QWidget& mark);

} // namespace brindle::test
