#pragma once
// A label whose size hints lay its text out once. QLabel lays a one-line
// plain text out three times per hint (its natural, widest and narrowest
// sizes), which for one line are the same size: with colour emoji each layout
// decodes the emoji's bitmap again. This label measures such a text once per
// text and font and returns what QLabel would; any other content (rich or
// wrapped text, pictures, a buddy's mnemonic) takes QLabel's own way.
#include <QLabel>

namespace brindle {

class SingleLayoutLabel : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleLayoutLabel)
public:
    explicit SingleLayoutLabel(const QString& text, QWidget* parent = nullptr);
    explicit SingleLayoutLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // What QLabel measures again when it changes. Like QLabel, a new
    // minimum size alone is taken in at the next measurement, and a new
    // size policy makes the minimum size hint, not the size hint, measure.
    struct Inputs {
        QString text;
        QFont font;
        Qt::Alignment alignment;
        int indent = 0;
        int margin = 0;
        int frame_width = 0;
        QMargins contents;
        bool operator==(const Inputs&) const = default;
    };

    bool is_one_line_text() const;
    Inputs current_inputs() const;
    // The size for the current inputs, measured again if they changed or
    // `policy_changes` and the size policy changed.
    QSize measured_size(bool policy_changes) const;
    QSize measure(const Inputs& in) const;

    mutable Inputs measured_;
    mutable QSizePolicy measured_policy_;
    // Invalid until measured, and again after a font or style change (a
    // new screen resolution arrives as a font change).
    mutable QSize size_;
};

} // namespace brindle
