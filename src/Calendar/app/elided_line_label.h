#pragma once
// A one-line label that gives way in a crowded row: narrower than its text,
// it shows the text cut with "…" instead of pushing its neighbours aside.
// text() stays the whole text.
#include <QLabel>

namespace brindle {

class ElidedLineLabel : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElidedLineLabel)
public:
    explicit ElidedLineLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace brindle
