#pragma once
// Follows what a widget's owner asks of its visibility while the widget waits
// out of the window, where showing or hiding it changes nothing on screen and
// moving it back hides it: hidden() is what it is to be once back.
#include <QObject>

class QWidget;

namespace brindle {

class VisibilityWhileAside : public QObject {
    Q_DISABLE_COPY_MOVE(VisibilityWhileAside)
public:
    // `hidden` is the widget's own visibility before it left; the watch
    // starts once it is aside, so that its move there is not taken for a hide.
    VisibilityWhileAside(QWidget& widget, bool hidden);

    bool hidden() const { return hidden_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool hidden_;
};

} // namespace brindle
