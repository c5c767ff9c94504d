#pragma once
// The 标记 tab: look of the day-off ("休") and make-up workday ("班") marks
// of the month grid, with a live preview of both.
#include "uiset/style_dialog_context.h"

#include <QWidget>

class QLabel;

namespace brindle {

class MarksTab : public QWidget {
    Q_DISABLE_COPY_MOVE(MarksTab)
public:
    explicit MarksTab(const StyleDialogContext& ctx);

    // Restyles both samples from the stored settings.
    void update_preview();

private:
    StyleDialogContext ctx_;
    QLabel* preview_holiday_label_ = nullptr;
    QLabel* preview_workday_label_ = nullptr;
};

} // namespace brindle
