#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "bt_core/fetch_pool.h"

namespace brindle::bt {
namespace {

// Codes fetched at once, each waiting for its own batches on the same two
// threads: the waiting tasks run queued batches themselves, so the groups
// finish, and no task ever ran on a thread of its own.
TEST(FetchPool, GroupsInsideTasksFinishOnTheSameFewThreads)
{
    FetchPool pool(2);
    std::mutex mutex;
    std::set<std::thread::id> ran_on;
    const auto note_thread = [&] {
        std::lock_guard lock(mutex);
        ran_on.insert(std::this_thread::get_id());
    };
    FetchGroup<int> codes(pool);
    for (int code = 0; code < 6; ++code)
        codes.submit([&, code] {
            note_thread();
            FetchGroup<int> batches(pool);
            for (int batch = 0; batch < 5; ++batch)
                batches.submit([&, code, batch] {
                    note_thread();
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    return code * 100 + batch;
                });
            int sum = 0;
            while (auto done = batches.next_done())
                sum += *done->value;
            return sum;
        });
    std::set<int> sums;
    while (auto done = codes.next_done()) {
        ASSERT_TRUE(done->value);
        EXPECT_EQ(*done->value, int(done->index) * 500 + 10);
        sums.insert(*done->value);
    }
    EXPECT_EQ(sums.size(), 6u);
    EXPECT_LE(ran_on.size(), 2u);
    EXPECT_FALSE(ran_on.count(std::this_thread::get_id()));
}

TEST(FetchPool, CompletionOrderFailuresAndCancelledQueue)
{
    std::mutex mutex;
    std::condition_variable cv;
    bool started = false;
    bool release = false;
    FetchPool pool(1);
    FetchGroup<int> group(pool);
    FetchGroup<int> other(pool);
    group.submit([&] {
        std::unique_lock lock(mutex);
        started = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        return 1;
    });
    for (int i = 0; i < 5; ++i)
        group.submit([] { return 2; });
    other.submit([] { return 3; });
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return started; });
    }
    EXPECT_EQ(group.cancel_queued(), 5u) << "only the group's own queued tasks";
    group.submit([]() -> int { throw std::runtime_error("boom"); });
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    cv.notify_all();
    auto first = group.next_done();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->index, 0u);
    EXPECT_EQ(first->value, 1);
    auto failed = group.next_done();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->index, 6u);
    EXPECT_FALSE(failed->value);
    EXPECT_TRUE(failed->error);
    EXPECT_FALSE(group.next_done());
    auto kept = other.next_done();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->value, 3);
}

} // namespace
} // namespace brindle::bt
