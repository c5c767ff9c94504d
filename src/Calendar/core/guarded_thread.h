#pragma once
// The program's Qt thread. Its run is closed to subclasses: they put their
// work in work() (by default the function given to create, else an event loop
// for objects moved onto the thread), and an exception escaping it lands in
// crash.log under "thread-excepthook" instead of ending the process. Threads
// are started only through start_thread (live_threads.h); one started below
// normal priority runs with a raised nice value (threads it starts inherit
// it), so a busy worker leaves the GUI thread its turns.
#include <QThread>
#include <functional>

namespace brindle {

class GuardedThread : public QThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuardedThread)
public:
    explicit GuardedThread(QObject* parent = nullptr);
    // Leaves the set of live threads while its QThread part, all the set
    // reaches, is still whole.
    ~GuardedThread() override;

    // A thread that runs `fn` once.
    static GuardedThread* create(std::function<void()> fn, QObject* parent = nullptr);

protected:
    virtual void work();
    void run() final;

private:
    std::function<void()> fn_;
};

} // namespace brindle
