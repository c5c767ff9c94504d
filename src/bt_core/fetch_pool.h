#pragma once
// The process's one set of fetch threads, shared by the codes of a run and
// by the ten-day batches each code's minute window is fetched in. A run so
// holds at most kFetchThreads fetch threads (and as many allocator arenas)
// instead of a pool of batch workers for every code fetched at once.
//
// Work comes in groups (FetchGroup): one caller submits tasks and takes
// their results in completion order, each with the index it was submitted
// under; a task that throws hands its failure over instead of a value;
// tasks still queued can be cancelled (they never run). A group made on one
// of the pool's own threads (a code's batches, asked for by the code's
// fetch) is queued ahead of the others, and its caller runs queued tasks of
// such groups itself while it waits: a task waiting for tasks never leaves
// the pool without a thread to run them. A group's destructor cancels what
// is queued and waits for what runs, so no task outlives its group.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace brindle::bt {

inline constexpr std::size_t kFetchThreads = 8;

class FetchPool;

// What the pool keeps of a group; guarded by the pool's lock.
class FetchGroupState {
protected:
    friend class FetchPool;
    std::size_t running_ = 0;
};

class FetchPool {
public:
    explicit FetchPool(std::size_t threads);
    // Joins the threads; every group must be gone by then.
    ~FetchPool();
    FetchPool(const FetchPool&) = delete;
    FetchPool& operator=(const FetchPool&) = delete;

    // The process's pool of kFetchThreads threads, made on first use and
    // kept to the end of the process.
    static FetchPool& shared();

    std::size_t thread_count() const { return threads_.size(); }
    // The calling thread is one of this pool's.
    bool on_own_thread() const;

private:
    template <typename Result> friend class FetchGroup;

    struct Job {
        FetchGroupState* group = nullptr;
        std::function<void()> run; // takes the lock itself when it is done
    };

    // Called with the lock held.
    void push(Job job, bool ahead);
    std::size_t drop(const FetchGroupState* group);
    // Runs one queued task of an ahead group on this thread (the lock is
    // let go meanwhile); false when there is none.
    bool run_one_ahead(std::unique_lock<std::mutex>& lock);
    void run_locked(Job job, std::unique_lock<std::mutex>& lock);
    void work();

    std::mutex mutex_;
    std::condition_variable changed_; // a task queued or finished
    std::deque<Job> ahead_;
    std::deque<Job> others_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

template <typename Result> class FetchGroup : private FetchGroupState {
public:
    struct Done {
        std::size_t index = 0;
        std::optional<Result> value; // empty when the task failed
        std::exception_ptr error;
    };

    explicit FetchGroup(FetchPool& pool = FetchPool::shared()) : pool_(pool), ahead_(pool.on_own_thread()) { }
    ~FetchGroup()
    {
        std::unique_lock lock(pool_.mutex_);
        cancel_locked();
        while (running_ > 0)
            wait_or_help(lock);
    }
    FetchGroup(const FetchGroup&) = delete;
    FetchGroup& operator=(const FetchGroup&) = delete;

    std::size_t submit(std::function<Result()> task)
    {
        std::lock_guard lock(pool_.mutex_);
        const std::size_t index = submitted_++;
        pool_.push({this,
                    [this, index, task = std::move(task)] {
                        Done done;
                        done.index = index;
                        try {
                            done.value = task();
                        } catch (...) {
                            done.error = std::current_exception();
                        }
                        std::lock_guard finished(pool_.mutex_);
                        done_.push_back(std::move(done));
                        --running_;
                        pool_.changed_.notify_all();
                    }},
                   ahead_);
        return index;
    }

    // Drops the tasks no thread has started; returns how many.
    std::size_t cancel_queued()
    {
        std::lock_guard lock(pool_.mutex_);
        return cancel_locked();
    }

    // The next finished task, waiting for it; nullopt once every submitted
    // task has been handed out or cancelled.
    std::optional<Done> next_done()
    {
        std::unique_lock lock(pool_.mutex_);
        while (done_.empty()) {
            if (handed_ + cancelled_ >= submitted_)
                return std::nullopt;
            wait_or_help(lock);
        }
        Done done = std::move(done_.front());
        done_.pop_front();
        ++handed_;
        return done;
    }

private:
    std::size_t cancel_locked()
    {
        const std::size_t dropped = pool_.drop(this);
        cancelled_ += dropped;
        pool_.changed_.notify_all();
        return dropped;
    }
    void wait_or_help(std::unique_lock<std::mutex>& lock)
    {
        if (!(pool_.on_own_thread() && pool_.run_one_ahead(lock)))
            pool_.changed_.wait(lock);
    }

    FetchPool& pool_;
    const bool ahead_;
    std::deque<Done> done_;
    std::size_t submitted_ = 0;
    std::size_t handed_ = 0;
    std::size_t cancelled_ = 0;
};

} // namespace brindle::bt
