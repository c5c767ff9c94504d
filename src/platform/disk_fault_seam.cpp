#include "platform/disk_fault_seam.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace brindle {

namespace disk_fault_seam_detail {

std::atomic<bool> installed{false};

std::mutex& hook_mutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<DiskFaultHook>& hook_slot()
{
    static std::shared_ptr<DiskFaultHook> slot;
    return slot;
}

} // namespace disk_fault_seam_detail

void set_disk_fault_hook(DiskFaultHook hook)
{
    using namespace disk_fault_seam_detail;
    std::lock_guard<std::mutex> lock(hook_mutex());
    hook_slot() = hook ? std::make_shared<DiskFaultHook>(std::move(hook)) : nullptr;
    installed.store(bool(hook_slot()));
}

bool disk_fault_hook_installed()
{
    return disk_fault_seam_detail::installed.load(std::memory_order_relaxed);
}

int disk_fault(DiskOp op, const QString& path)
{
    using namespace disk_fault_seam_detail;
    if (!installed.load(std::memory_order_relaxed))
        return 0;
    std::shared_ptr<DiskFaultHook> hook;
    {
        std::lock_guard<std::mutex> lock(hook_mutex());
        hook = hook_slot();
    }
    return hook ? (*hook)(op, path) : 0;
}

} // namespace brindle
