#include "support/writes_on_this_thread.h"

#include "Calendar/core/atomic_file.h"

#include <thread>

namespace brindle::test {

WritesOnThisThread::WritesOnThisThread()
{
    _set_atomic_write_fault([this, owner = std::this_thread::get_id()](AtomicWriteStep step) {
        if (step == AtomicWriteStep::create && std::this_thread::get_id() == owner)
            ++count_;
        return 0;
    });
}

WritesOnThisThread::~WritesOnThisThread()
{
    _set_atomic_write_fault({});
}

} // namespace brindle::test
