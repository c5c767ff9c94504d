#pragma once
// A combo box sized to its items that measures their texts once per size.
// Sized to its contents, a QComboBox shapes every item's text for its size
// hint and again for its minimum size hint, which without a minimum contents
// length is the same measurement of the same items: this one takes its
// minimum from its size hint, kept until a style change as QComboBox keeps
// its own. Its size hint is QComboBox's, worked out the same way, and can
// take the widest item from a measurement made on another core. Boxes of
// any other sizing are QComboBox's.
#include <QComboBox>

#include <memory>

namespace brindle {

class WidestTextWarmup;

class SingleMeasureComboBox : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleMeasureComboBox)
public:
    explicit SingleMeasureComboBox(QWidget* parent = nullptr);
    ~SingleMeasureComboBox() override;

    // Starts measuring the current items in the current font on another
    // core; the size hint takes that width while both stay as they are.
    void measure_items_on_another_core();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // What QComboBox measures its size hint again for when it changes (a
    // new placeholder alone is taken in at the next measurement).
    struct Inputs {
        QFont font;
        QSize icon_size;
        int minimum_contents_length = 0;
        QStringList texts;
        QList<bool> icons;
        bool operator==(const Inputs&) const = default;
    };

    Inputs current_inputs() const;
    QSize measure(const Inputs& in) const;
    // The widest item text, from the other core's measurement when it
    // measured these texts in this font.
    int widest_text(const Inputs& in) const;

    std::unique_ptr<WidestTextWarmup> measured_elsewhere_;
    mutable Inputs measured_;
    mutable QSize hint_;
    mutable QSize minimum_;
};

} // namespace brindle
