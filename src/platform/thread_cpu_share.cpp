#include "platform/thread_cpu_share.h"

#include <sys/resource.h>
#include <unistd.h>

namespace brindle {

bool set_current_thread_nice(int nice)
{
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0;
}

int current_thread_nice()
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

} // namespace brindle
