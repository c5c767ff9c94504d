#pragma once
// The working-set layer on Linux: processes from /proc (name from the
// executable link, else comm; PID 1 and kernel threads marked critical),
// MemAvailable from /proc/meminfo, the program's own process trimmed with
// malloc_trim, other processes paged out with process_madvise(MADV_PAGEOUT)
// over their private writable mappings where the system permits it (it
// needs CAP_SYS_NICE and ptrace access); where it does not, they are not
// touched and their release gives false.
#include "platform/working_set.h"

#include <optional>

namespace brindle {

class LinuxWorkingSet final : public WorkingSetLayer {
public:
    // `proc_root` lets tests read a prepared tree instead of /proc.
    explicit LinuxWorkingSet(QString proc_root = QStringLiteral("/proc"));

    std::vector<WorkingSetProcess> list_processes() override;
    bool release(std::int64_t pid) override;
    std::uint64_t avail_phys() override;
    std::int64_t self_pid() const override;
    bool can_release_others() override;

private:
    bool page_out_other(std::int64_t pid);

    QString proc_root_;
    std::optional<bool> others_permitted_;
};

} // namespace brindle
