#include "Calendar/core/delete_once_ended.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <functional>

using namespace brindle;

namespace {

// Runs until let go.
class HeldThread : public QThread {
    Q_DISABLE_COPY_MOVE(HeldThread)
public:
    HeldThread() = default;
    std::atomic_bool let_go{false};

protected:
    void run() override
    {
        while (!let_go.load())
            QThread::msleep(1);
    }
};

bool turn_until(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace

// A thread left running at a close goes, with what it used, once it ends,
// whether it ends after it was left or had already ended.
TEST(DeleteOnceEnded, AThreadLeftRunningGoesOnceItHasEnded)
{
    for (const bool ended_first : {false, true}) {
        SCOPED_TRACE(ended_first ? "ended before it was left" : "left running");
        auto* thread = new HeldThread;
        const QPointer<QThread> watched(thread);
        thread->start();
        if (ended_first) {
            thread->let_go = true;
            ASSERT_TRUE(thread->wait(QDeadlineTimer(30000)));
        }
        int freed = 0;
        delete_once_ended(thread, [&freed, &watched] {
            EXPECT_TRUE(watched.isNull()) << "what the thread used goes after the thread";
            ++freed;
        });
        if (!ended_first) {
            QCoreApplication::processEvents();
            EXPECT_FALSE(watched.isNull()) << "deleted while it ran";
            thread->let_go = true;
        }
        EXPECT_TRUE(turn_until([&] { return freed > 0; }, 30000));
        EXPECT_TRUE(watched.isNull());
        QCoreApplication::processEvents();
        EXPECT_EQ(freed, 1);
    }
}
