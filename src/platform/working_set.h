#pragma once
// The process working-set facility behind the memory-release tool: the
// running processes, emptying one process's resident pages, and the
// available physical memory. Shaped after the snapshot / EmptyWorkingSet /
// GlobalMemoryStatusEx trio: a release that cannot be done gives false, a
// memory figure that cannot be read gives 0, an unreadable process list is
// empty. Release runs call it from their own threads, beside the GUI
// thread's trim of the program itself: an implementation keeps no state that
// a call changes.
#include <QString>

#include <cstdint>
#include <vector>

namespace brindle {

struct WorkingSetProcess {
    std::int64_t pid = 0;
    QString name;          // executable file name
    bool critical = false; // the init process or a kernel thread: never released
};

class WorkingSetLayer {
public:
    virtual ~WorkingSetLayer() = default;
    // Every process, the program's own included, in id order.
    virtual std::vector<WorkingSetProcess> list_processes() = 0;
    // Pushes the process's resident pages out; false when it cannot be done
    // (gone, protected, not permitted).
    virtual bool release(std::int64_t pid) = 0;
    virtual std::uint64_t avail_phys() = 0;
    // The program's own resident size in bytes (its working set).
    virtual std::uint64_t self_resident() = 0;
    virtual std::int64_t self_pid() const = 0;
    // Whether processes other than the program's own can be released here.
    virtual bool can_release_others() = 0;
};

} // namespace brindle
