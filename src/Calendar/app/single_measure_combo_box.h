#pragma once
// A combo box sized to its items that measures their texts once per size.
// Sized to its contents, a QComboBox shapes every item's text for its size
// hint and again for its minimum size hint, which without a minimum contents
// length is the same measurement of the same items: this one takes its
// minimum from its size hint, kept until a style change as QComboBox keeps
// its own. Its size hint is QComboBox's, worked out the same way; so are both
// hints of a box sized to its minimum contents length with an icon's room.
// Boxes of any other sizing are QComboBox's.
#include <QComboBox>
#include <QEvent>

namespace brindle {

class SingleMeasureComboBox : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleMeasureComboBox)
public:
    explicit SingleMeasureComboBox(QWidget* parent = nullptr);
    ~SingleMeasureComboBox() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    // The sizing the hints are worked out for: the box's own.
    virtual QComboBox::SizeAdjustPolicy measured_policy() const;
    // Drops the measurements a change of `type` (font or style) outdates.
    void forget_measurements(QEvent::Type type);

private:
    // What QComboBox measures its size hint again for when it changes (a
    // new placeholder alone is taken in at the next measurement).
    struct Inputs {
        QComboBox::SizeAdjustPolicy policy = QComboBox::AdjustToContents;
        QFont font;
        QSize icon_size;
        int minimum_contents_length = 0;
        QStringList texts;
        QList<bool> icons;
        bool operator==(const Inputs&) const = default;
    };

    Inputs current_inputs() const;
    QSize measure(const Inputs& in) const;
    mutable Inputs measured_;
    mutable QSize hint_;
    mutable QSize minimum_;
};

} // namespace brindle
