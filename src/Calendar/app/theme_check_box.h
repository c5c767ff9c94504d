#pragma once
// A check box painted entirely in its own label colour (the palette's
// WindowText: frame, tick and text), antialiasing off, so the indicator
// matches the option text under every skin and dark theme. Otherwise a plain
// QCheckBox. Sizes are fixed pixels, not scaled.
#include <QCheckBox>
#include <QRect>

namespace brindle {

class ThemeCheckBox : public QCheckBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeCheckBox)
public:
    static constexpr int _BOX = 15;

    using QCheckBox::QCheckBox;

    QRect _indicator_rect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paint_themed();
};

} // namespace brindle
