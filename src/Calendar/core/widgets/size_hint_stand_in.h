#pragma once
// An empty widget that a layout sizes as it sized another: it answers with
// the size hints, size policy and size bounds the other widget had when the
// stand-in was made, and with its height for a width while it lives. It
// holds a widget's place while that widget is away, so that nothing around
// the place moves.
#include <QPointer>
#include <QSize>
#include <QWidget>

namespace brindle {

class SizeHintStandIn : public QWidget {
    Q_DISABLE_COPY_MOVE(SizeHintStandIn)
public:
    // Parentless: the layout that takes it sets its parent.
    explicit SizeHintStandIn(const QWidget& sized_as);

    QSize sizeHint() const override { return size_hint_; }
    QSize minimumSizeHint() const override { return minimum_size_hint_; }
    bool hasHeightForWidth() const override { return sized_as_ && sized_as_->hasHeightForWidth(); }
    int heightForWidth(int width) const override;

private:
    QSize size_hint_;
    QSize minimum_size_hint_;
    QPointer<const QWidget> sized_as_;
};

} // namespace brindle
