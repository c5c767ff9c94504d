#pragma once
// The working-set layer on Linux: processes from /proc (name from the
// executable link, else comm; PID 1 and kernel threads marked critical),
// MemAvailable from /proc/meminfo, the own resident size from
// /proc/self/statm. The program's own process gives its free
// heap back with malloc_trim and pages out its private writable mappings with
// madvise(MADV_PAGEOUT), which needs no privilege; its release is true when
// the system took that advice. Other processes are paged out with
// process_madvise(MADV_PAGEOUT) over the same mappings where the system
// permits it (it needs CAP_SYS_NICE and ptrace access); where it does not,
// they are not touched and their release gives false.
#include "platform/working_set.h"

namespace brindle {

class LinuxWorkingSet final : public WorkingSetLayer {
public:
    // `proc_root` lets tests read a prepared tree instead of /proc.
    explicit LinuxWorkingSet(QString proc_root = QStringLiteral("/proc"));

    std::vector<WorkingSetProcess> list_processes() override;
    bool release(std::int64_t pid) override;
    std::uint64_t avail_phys() override;
    std::uint64_t self_resident() override;
    std::int64_t self_pid() const override;
    bool can_release_others() override;

private:
    bool page_out_self();
    bool page_out_other(std::int64_t pid);

    QString proc_root_;
    // Read once at construction, so that a worker's run and the GUI thread
    // never race on it.
    const bool others_permitted_;
};

} // namespace brindle
