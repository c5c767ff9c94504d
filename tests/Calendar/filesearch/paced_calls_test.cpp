// Replies handled a budget's worth per turn of the event loop: cheap ones at
// once, in order; once a turn's budget is spent the rest wait, still in
// order, and a timer armed meanwhile gets its turn before them. The calls
// given are the page's guarded slots: none throws.
#include "Calendar/filesearch/paced_calls.h"

#include <QStringList>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(PacedCalls, CheapCallsRunAtOnceAndASpentTurnLetsTheEventLoopInBeforeTheRest)
{
    // Wide enough that a cheap call never spends it, even on a machine so
    // loaded that the call is put aside for a few time slices.
    constexpr int kBudgetMs = 100;
    PacedCalls calls(kBudgetMs);
    QStringList ran;
    calls.run([&] { ran << "a"; });
    calls.run([&] { ran << "b"; });
    EXPECT_EQ(ran, QStringList({"a", "b"}));
    EXPECT_FALSE(calls.waiting());

    // One call over the budget: the next ones wait, however cheap.
    calls.run([&] {
        ran << "slow";
        QThread::msleep(kBudgetMs + 5);
    });
    calls.run([&] {
        ran << "second slow";
        QTimer::singleShot(0, [&] { ran << "timer"; });
        QThread::msleep(kBudgetMs + 5);
    });
    calls.run([&] { ran << "c"; });
    EXPECT_EQ(ran, QStringList({"a", "b", "slow"}));
    EXPECT_TRUE(calls.waiting());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.waiting(); }, 5000));
    EXPECT_EQ(ran, QStringList({"a", "b", "slow", "second slow", "timer", "c"}));

    // A new turn has a budget of its own.
    QTest::qWait(20);
    calls.run([&] { ran << "d"; });
    EXPECT_EQ(ran.back(), QStringLiteral("d"));
}

} // namespace
} // namespace brindle
