#pragma once
// What the chart canvas asks of the minute-bar popup: whether it is shown,
// and which period button lies under a global screen position. A left click
// on the canvas that lands on such a button becomes the canvas's
// `freqPicked`. A popup that is a QWidget implements `isVisible` by calling
// QWidget::isVisible.
#include <QString>

class QPoint;

namespace brindle {

class BtMinutePopupPort {
public:
    virtual ~BtMinutePopupPort() = default;
    virtual bool isVisible() const = 0;
    // The period key ("1m", "5m", "30m") of the first visible, enabled
    // button whose geometry holds the position; empty for none.
    virtual QString hit_test(const QPoint& global_pos) const = 0;
};

} // namespace brindle
