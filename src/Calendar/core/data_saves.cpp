#include "Calendar/core/data_saves.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/deferred_writes.h"

#include <mutex>

namespace brindle {
namespace {

struct FailureListener {
    std::mutex lock;
    DataSaveFailureListener listener;
};

// Never destroyed: the line may tell a failure as the process ends.
FailureListener& failure_listener()
{
    static auto* the_listener = new FailureListener;
    return *the_listener;
}

void tell_failure(const std::exception_ptr& error)
{
    _log_exc(QStringLiteral("data_save"), error);
    DataSaveFailureListener listener;
    {
        FailureListener& l = failure_listener();
        std::lock_guard guard(l.lock);
        listener = l.listener;
    }
    if (listener)
        listener(error);
}

} // namespace

int save_data_in_line(const std::function<void()>& write, DataSaveEnded ended)
{
    WritesLater later([ended = std::move(ended)](std::exception_ptr error) {
        if (ended)
            ended(error);
        else if (error)
            tell_failure(error);
    });
    write();
    return later.handed();
}

void set_data_save_failure_listener(DataSaveFailureListener listener)
{
    FailureListener& l = failure_listener();
    std::lock_guard guard(l.lock);
    l.listener = std::move(listener);
}

} // namespace brindle
