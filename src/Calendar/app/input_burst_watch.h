#pragma once
// Watches widgets for the input that comes in bursts - wheel turns and key
// presses (a held key repeats) - and reports each such event before the
// widget handles it. The event itself goes on unchanged.
#include <QObject>

#include <functional>

namespace brindle {

class InputBurstWatch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputBurstWatch)
public:
    InputBurstWatch(std::function<void()> on_input, QObject* parent);

    void watch(QObject* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> on_input_;
};

} // namespace brindle
