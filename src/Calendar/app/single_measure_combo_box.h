#pragma once
// A combo box sized to its items that measures their texts once per size.
// Sized to its contents, a QComboBox shapes every item's text for its size
// hint and again for its minimum size hint, which without a minimum contents
// length is the same measurement of the same items: this one takes its
// minimum from its size hint, kept until a style change as QComboBox keeps
// its own. Boxes of any other sizing are QComboBox's.
#include <QComboBox>

namespace brindle {

class SingleMeasureComboBox : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleMeasureComboBox)
public:
    using QComboBox::QComboBox;

    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    mutable QSize minimum_;
};

} // namespace brindle
