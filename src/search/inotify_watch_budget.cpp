#include "search/inotify_watch_budget.h"

#include <QFile>
#include <algorithm>

namespace brindle {

namespace inotify_watch_budget_detail {

int half_the_user_limit()
{
    QFile f(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    if (!f.open(QIODevice::ReadOnly))
        return 4096;
    return std::max(1, f.readAll().trimmed().toInt() / 2);
}

} // namespace inotify_watch_budget_detail

InotifyWatchBudget::InotifyWatchBudget(int limit) : limit_(limit) { }

std::shared_ptr<InotifyWatchBudget> InotifyWatchBudget::program()
{
    static const std::shared_ptr<InotifyWatchBudget> budget =
        std::make_shared<InotifyWatchBudget>(inotify_watch_budget_detail::half_the_user_limit());
    return budget;
}

bool InotifyWatchBudget::take()
{
    int held = held_.load();
    do {
        if (held >= limit_)
            return false;
    } while (!held_.compare_exchange_weak(held, held + 1));
    return true;
}

void InotifyWatchBudget::give(int count)
{
    held_.fetch_sub(count);
}

} // namespace brindle
