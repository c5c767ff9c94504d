#pragma once
// A non-editable combo box that draws its current text centred over its
// whole face (the style would draw it left-aligned). The text colour is the
// dynamic property "_center_text_color" when it holds a valid QColor, else
// the palette's window text colour. Its drop-down list is made when first
// needed (see LazyListComboBox).
#include "Calendar/app/lazy_list_combo_box.h"

namespace brindle {

class CenterCombo : public LazyListComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CenterCombo)
public:
    using LazyListComboBox::LazyListComboBox;

    // The colour the text is drawn in.
    QColor center_text_color() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace brindle
