#pragma once
// Test stand-in for the working-set layer: a set process list, chosen
// release results, and available-memory and own resident figures taken in
// turn. A release run on a worker uses it alone; tests read it after the
// run's result has arrived.
#include "platform/working_set.h"

#include <QThread>

#include <deque>
#include <functional>
#include <map>
#include <stdexcept>

namespace brindle {

class FakeWorkingSet final : public WorkingSetLayer {
public:
    std::vector<WorkingSetProcess> processes_;
    std::map<std::int64_t, bool> results_; // missing: true
    std::int64_t throwing_pid_ = -1;       // its release throws
    std::deque<std::uint64_t> avail_;      // each read takes the front; the last one stays
    std::deque<std::uint64_t> resident_;   // the same for the own resident size
    std::int64_t own_pid_ = 4242;
    bool others_ = true;
    std::vector<std::int64_t> released_; // every pid asked for, in order
    bool list_throws_ = false;
    QThread* release_thread_ = nullptr; // the thread of the last release
    std::function<void()> on_release_;  // runs at the start of each release

    std::vector<WorkingSetProcess> list_processes() override
    {
        if (list_throws_)
            throw std::runtime_error("process list unreadable");
        return processes_;
    }
    bool release(std::int64_t pid) override
    {
        release_thread_ = QThread::currentThread();
        if (on_release_)
            on_release_();
        released_.push_back(pid);
        if (pid == throwing_pid_)
            throw std::runtime_error("release failed");
        const auto it = results_.find(pid);
        return it == results_.end() ? true : it->second;
    }
    std::uint64_t avail_phys() override { return take(avail_); }
    std::uint64_t self_resident() override { return take(resident_); }
    std::int64_t self_pid() const override { return own_pid_; }
    bool can_release_others() override { return others_; }

private:
    static std::uint64_t take(std::deque<std::uint64_t>& figures)
    {
        if (figures.empty())
            return 0;
        const std::uint64_t v = figures.front();
        if (figures.size() > 1)
            figures.pop_front();
        return v;
    }
};

} // namespace brindle
