#include "Calendar/core/delete_once_ended.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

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

// An owner's stop lets go of its thread: one that ends within the wait is
// deleted then, one that outlives it leaves its parent (whose end must not
// take it along running) and is deleted once it has ended, once only.
TEST(DeleteAfterWait, AThreadIsDeletedOnceWhetherItEndsWithinTheWaitOrLater)
{
    for (const bool ends_in_time : {true, false}) {
        SCOPED_TRACE(ends_in_time ? "ends within the wait" : "outlives the wait");
        auto owner = std::make_unique<QObject>();
        auto* thread = new HeldThread;
        thread->setParent(owner.get());
        const QPointer<QThread> watched(thread);
        int deletions = 0;
        QObject::connect(thread, &QObject::destroyed, [&deletions] { ++deletions; });
        thread->start();
        thread->let_go = ends_in_time;
        EXPECT_EQ(delete_after_wait(thread, ends_in_time ? 30000 : 20), ends_in_time);
        EXPECT_EQ(deletions, ends_in_time ? 1 : 0);
        owner.reset();
        EXPECT_EQ(deletions, ends_in_time ? 1 : 0) << "taken along by its parent";
        if (!watched.isNull())
            thread->let_go = true;
        EXPECT_TRUE(turn_until([&] { return watched.isNull(); }, 30000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ(deletions, 1);
    }
}
