#include "Calendar/core/exit_deadline.h"
#include "crash_log_reader.h"
#include "support/hand_clock_deadline.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace brindle;
using brindle::test::crash_log_text;
using brindle::test::HandClockDeadline;
using brindle::test::TempDataDir;

// Whatever the program is doing once the bound has passed (a destructor, Qt's
// teardown), the process ends, and crash.log says in which step it was.
TEST(ExitDeadline, EndsTheProcessAtItsDeadlineAndNamesTheStage)
{
    TempDataDir data;
    HandClockDeadline clock;
    EXPECT_FALSE(_poll_exit_deadline()); // not armed: no close under way
    clock.now_ms_ += 60'000;
    EXPECT_FALSE(_poll_exit_deadline());

    arm_exit_deadline(1850);
    _set_exit_stage("teardown");
    clock.now_ms_ += 1849;
    EXPECT_FALSE(_poll_exit_deadline());
    arm_exit_deadline(5000); // a second close does not move the end
    clock.now_ms_ += 1;
    EXPECT_TRUE(_poll_exit_deadline());
    EXPECT_EQ(clock.ends_, std::vector<int>{0});
    const QString log = crash_log_text();
    EXPECT_TRUE(log.contains(QStringLiteral("exit: the close passed its 1850 ms bound during \"teardown\"")))
        << log.toStdString();
}

// A save of the close being written when the deadline comes is finished
// first: what the user made is never cut off half-written.
TEST(ExitDeadline, WaitsForASaveBeingWritten)
{
    TempDataDir data;
    HandClockDeadline clock;
    arm_exit_deadline(1850);
    {
        const ExitSaveHold saving;
        clock.now_ms_ += 5000;
        // Asked from another thread, as the watcher does.
        bool ended_while_saving = true;
        std::thread watcher([&] { ended_while_saving = _poll_exit_deadline(); });
        watcher.join();
        EXPECT_FALSE(ended_while_saving);
        EXPECT_TRUE(clock.ends_.empty());
    }
    EXPECT_TRUE(_poll_exit_deadline());
    EXPECT_EQ(clock.ends_.size(), 1u);
}
