#pragma once
// Records a signal's emissions on the thread that makes the counter. A signal
// sent from a worker thread arrives queued, so an emission that comes before
// the test begins to wait is still counted, and the list is only ever touched
// on the test thread (QSignalSpy appends from the emitting thread and its
// wait() looks only for emissions after the call).
#include <QList>
#include <QObject>
#include <QTest>
#include <QVariant>
#include <type_traits>

namespace brindle::test {

class SignalCounter {
public:
    template <typename Sender, typename Signal> SignalCounter(const Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, &receiver_, [this](const auto&... args) {
            calls_.append(QVariantList{QVariant::fromValue(std::decay_t<decltype(args)>(args))...});
        });
    }
    SignalCounter(const SignalCounter&) = delete;
    SignalCounter& operator=(const SignalCounter&) = delete;

    int count() const { return static_cast<int>(calls_.size()); }
    // The arguments of the i-th emission.
    const QVariantList& at(int i) const { return calls_.at(i); }
    // Runs this thread's events until n emissions in all have arrived.
    bool wait_for(int n, int ms)
    {
        return QTest::qWaitFor([this, n] { return count() >= n; }, ms);
    }

private:
    QObject receiver_;
    QList<QVariantList> calls_;
};

} // namespace brindle::test
