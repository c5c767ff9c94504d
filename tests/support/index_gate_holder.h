#pragma once
// Another writer of the program holds an index file's write gate on a
// thread of its own until let go, or by itself after a generous deadline: a
// caller that waited for it would only go on then, and holding() tells.
#include "search/file_index_store.h"

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace brindle::test {

class IndexGateHolder {
public:
    IndexGateHolder(FileIndexStore& store, const QString& root)
    {
        std::promise<void> holding;
        thread_ = std::thread([&, root] {
            IndexConn conn = store.write_conn(root);
            conn->execute(QStringLiteral("BEGIN IMMEDIATE"));
            conn->execute(QStringLiteral("UPDATE roots SET updated=updated"));
            holding.set_value();
            std::unique_lock lock(mutex_);
            outlasted_ = !let_go_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
            lock.unlock();
            conn->commit();
        });
        holding.get_future().wait();
    }
    ~IndexGateHolder() { release(); }
    IndexGateHolder(const IndexGateHolder&) = delete;
    IndexGateHolder& operator=(const IndexGateHolder&) = delete;

    void release()
    {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        let_go_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    // Still holding: nobody let it go yet, and its deadline did not pass.
    bool holding()
    {
        std::lock_guard lock(mutex_);
        return !released_ && !outlasted_;
    }

private:
    std::mutex mutex_;
    std::condition_variable let_go_;
    bool released_ = false;
    bool outlasted_ = false;
    std::thread thread_;
};

} // namespace brindle::test
