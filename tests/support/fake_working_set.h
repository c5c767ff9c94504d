#pragma once
// Test stand-in for the working-set layer: a set process list, chosen
// release results, and available-memory figures taken in turn.
#include "platform/working_set.h"

#include <deque>
#include <map>
#include <stdexcept>

namespace brindle {

class FakeWorkingSet final : public WorkingSetLayer {
public:
    std::vector<WorkingSetProcess> processes_;
    std::map<std::int64_t, bool> results_;  // missing: true
    std::int64_t throwing_pid_ = -1;        // its release throws
    std::deque<std::uint64_t> avail_;       // each read takes the front; the last one stays
    std::int64_t own_pid_ = 4242;
    bool others_ = true;
    std::vector<std::int64_t> released_;    // every pid asked for, in order
    bool list_throws_ = false;

    std::vector<WorkingSetProcess> list_processes() override
    {
        if (list_throws_)
            throw std::runtime_error("process list unreadable");
        return processes_;
    }
    bool release(std::int64_t pid) override
    {
        released_.push_back(pid);
        if (pid == throwing_pid_)
            throw std::runtime_error("release failed");
        const auto it = results_.find(pid);
        return it == results_.end() ? true : it->second;
    }
    std::uint64_t avail_phys() override
    {
        if (avail_.empty())
            return 0;
        const std::uint64_t v = avail_.front();
        if (avail_.size() > 1)
            avail_.pop_front();
        return v;
    }
    std::int64_t self_pid() const override { return own_pid_; }
    bool can_release_others() override { return others_; }
};

} // namespace brindle
