#pragma once
// A one-line text label of the month grid. A plain label shapes its text again
// for every size query and every paint; this one lays the text out once per
// change of text or font and draws the prepared glyphs. Text is always shown
// as plain text. A label switched to word wrap behaves as a plain label.
// The label draws no background or border of its own, whatever its sheet
// says: the grid's labels are transparent and the cell shows through.
#include <QLabel>
#include <QStaticText>

namespace brindle {

class GridTextLabel : public QLabel {
public:
    explicit GridTextLabel(const QString& text, QWidget* parent = nullptr);

    // Applies the sheet's rules again, after a change of object name.
    void repolish();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The laid-out text, prepared again when the text or font changed.
    const QStaticText& prepared() const;
    QSize text_size() const;

    mutable QStaticText static_text_;
    mutable QString prepared_for_;
    mutable QSize line_size_;
    mutable bool stale_ = true;
};

} // namespace brindle
