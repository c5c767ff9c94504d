#pragma once
// The status line: it takes the status bar's spare width, and in a narrow
// window it keeps at least the room of the clock line it shows every second,
// so the clock is never cut by its neighbours. A longer message is cut at
// the window's edge; it never widens the window.
#include "Calendar/app/single_layout_label.h"

namespace brindle {

class StatusLineLabel : public SingleLayoutLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusLineLabel)
public:
    explicit StatusLineLabel(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
};

} // namespace brindle
