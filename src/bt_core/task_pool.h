#pragma once
// A fixed set of worker threads for one batch of tasks. Results are taken
// in completion order, each with the index it was submitted under; a task
// that throws hands its failure over instead of a value. Tasks still queued
// can be cancelled (they never run). The destructor cancels what is queued
// and joins every worker, so no worker outlives the pool.
#include <chrono>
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

template <typename Result> class TaskPool {
public:
    struct Done {
        std::size_t index = 0;
        std::optional<Result> value; // empty when the task failed
        std::exception_ptr error;
    };

    explicit TaskPool(std::size_t workers)
    {
        for (std::size_t i = 0; i < std::max<std::size_t>(1, workers); ++i)
            threads_.emplace_back([this] { work(); });
    }
    ~TaskPool()
    {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            queue_.clear();
        }
        wake_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    std::size_t submit(std::function<Result()> task)
    {
        std::size_t index;
        {
            std::lock_guard lock(mutex_);
            index = submitted_++;
            queue_.emplace_back(index, std::move(task));
        }
        wake_.notify_one();
        return index;
    }

    // Drops the tasks no worker has started; returns how many.
    std::size_t cancel_queued()
    {
        std::lock_guard lock(mutex_);
        const std::size_t dropped = queue_.size();
        cancelled_ += dropped;
        queue_.clear();
        done_cv_.notify_all();
        return dropped;
    }

    // The next finished task, waiting for it; nullopt once every submitted
    // task has been handed out or cancelled.
    std::optional<Done> next_done()
    {
        std::unique_lock lock(mutex_);
        done_cv_.wait(lock, [this] { return !done_.empty() || handed_ + cancelled_ >= submitted_; });
        if (done_.empty())
            return std::nullopt;
        Done done = std::move(done_.front());
        done_.pop_front();
        ++handed_;
        return done;
    }

    // As next_done, waiting at most `wait`; nullopt also when the time ran
    // out (finished() tells the two apart).
    std::optional<Done> next_done_within(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex_);
        done_cv_.wait_for(lock, wait, [this] { return !done_.empty() || handed_ + cancelled_ >= submitted_; });
        if (done_.empty())
            return std::nullopt;
        Done done = std::move(done_.front());
        done_.pop_front();
        ++handed_;
        return done;
    }

    // Every submitted task has been handed out or cancelled.
    bool finished()
    {
        std::lock_guard lock(mutex_);
        return done_.empty() && handed_ + cancelled_ >= submitted_;
    }

private:
    void work()
    {
        while (true) {
            std::pair<std::size_t, std::function<Result()>> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            Done done;
            done.index = task.first;
            try {
                done.value = task.second();
            } catch (...) {
                done.error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                done_.push_back(std::move(done));
            }
            done_cv_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_cv_;
    std::deque<std::pair<std::size_t, std::function<Result()>>> queue_;
    std::deque<Done> done_;
    std::size_t submitted_ = 0;
    std::size_t handed_ = 0;
    std::size_t cancelled_ = 0;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

} // namespace brindle::bt
