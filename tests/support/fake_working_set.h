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
    std::vector<WorkingSetProcess> processes;
    std::map<std::int64_t, bool> results;  // missing: true
    std::int64_t throwing_pid = -1;        // its release throws
    std::deque<std::uint64_t> avail;       // each read takes the front; the last one stays
    std::int64_t own_pid = 4242;
    bool others = true;
    std::vector<std::int64_t> released;    // every pid asked for, in order
    bool list_throws = false;

    std::vector<WorkingSetProcess> list_processes() override
    {
        if (list_throws)
            throw std::runtime_error("process list unreadable");
        return processes;
    }
    bool release(std::int64_t pid) override
    {
        released.push_back(pid);
        if (pid == throwing_pid)
            throw std::runtime_error("release failed");
        const auto it = results.find(pid);
        return it == results.end() ? true : it->second;
    }
    std::uint64_t avail_phys() override
    {
        if (avail.empty())
            return 0;
        const std::uint64_t v = avail.front();
        if (avail.size() > 1)
            avail.pop_front();
        return v;
    }
    std::int64_t self_pid() const override { return own_pid; }
    bool can_release_others() override { return others; }
};

} // namespace brindle
