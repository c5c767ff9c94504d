#include "platform/background_priority.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace brindle {
namespace {

// Against nice 0 a thread at 10 gets about a tenth of a shared processor.
constexpr int kBackgroundNice = 10;

} // namespace

void lower_calling_thread_priority()
{
    // On Linux the nice value belongs to the thread a thread id names.
    const id_t thread = static_cast<id_t>(::gettid());
    if (calling_thread_nice() < kBackgroundNice)
        ::setpriority(PRIO_PROCESS, thread, kBackgroundNice);
}

int calling_thread_nice()
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    return errno == 0 ? nice : 0;
}

} // namespace brindle
