#pragma once
// A non-editable combo box that draws its current text centred over its
// whole face (the style would draw it left-aligned). The text colour is the
// dynamic property "_center_text_color" when it holds a valid QColor, else
// the palette's window text colour.
#include <QComboBox>

namespace brindle {

class CenterCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // The colour the text is drawn in.
    QColor center_text_color() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace brindle
