#pragma once
// Calls back on every Resize event of the watched widget, which still gets
// the event: the trade table's viewport spreads the columns again at each
// new size.
#include <QObject>

#include <functional>

namespace brindle {

class BtResizeApplyFilter : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BtResizeApplyFilter)
public:
    explicit BtResizeApplyFilter(std::function<void()> cb, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> cb_;
};

} // namespace brindle
