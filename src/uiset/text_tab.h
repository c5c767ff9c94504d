#pragma once
// The 文字 tab: family, size, weight, colour and opacity of the nine text
// roles of the window. Its rows are built a few at a time (StagedPage).
#include "uiset/staged_tabs.h"
#include "uiset/style_dialog_context.h"

#include <QWidget>

#include <vector>

class QFontComboBox;
class QGridLayout;

namespace brindle {

class TextTab : public QWidget, public StagedPage {
    Q_DISABLE_COPY_MOVE(TextTab)
public:
    // Rows built per step: a step stays well within one event-loop turn.
    static constexpr int kRowsPerStep = 3;
    // The font boxes' width, widened when a box's font name needs more.
    static constexpr int kFontBoxWidth = 120;

    // Builds the header row; the role rows follow in build_step.
    explicit TextTab(const StyleDialogContext& ctx);

    bool build_step() override;

private:
    void add_row(int index);
    // Gives every font box the width the longest shown name needs.
    void fit_font_boxes();

    StyleDialogContext ctx_;
    QGridLayout* text_layout_ = nullptr;
    std::vector<QFontComboBox*> font_boxes_;
    int next_row_ = 0;
};

} // namespace brindle
