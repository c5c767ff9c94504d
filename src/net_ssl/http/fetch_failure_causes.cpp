#include "net_ssl/http/fetch_failure_causes.h"

#include <map>
#include <mutex>
#include <utility>

namespace brindle {

namespace {

thread_local FetchFailureCauses* t_innermost = nullptr;

std::mutex g_last_lock;
std::map<std::pair<QString, QString>, QString>& last_causes()
{
    static std::map<std::pair<QString, QString>, QString> causes;
    return causes;
}

} // namespace

FetchFailureCauses::FetchFailureCauses() : outer_(t_innermost)
{
    t_innermost = this;
}

FetchFailureCauses::~FetchFailureCauses()
{
    t_innermost = outer_;
    if (outer_)
        for (const QString& cause : causes_)
            outer_->add(cause);
}

QString FetchFailureCauses::text() const
{
    return causes_.join(QStringLiteral("；"));
}

QString FetchFailureCauses::after(const QString& lead) const
{
    return causes_.isEmpty() ? lead : lead + QStringLiteral("：") + text();
}

void FetchFailureCauses::add(const QString& cause)
{
    if (!cause.isEmpty() && !causes_.contains(cause))
        causes_ << cause;
}

void FetchFailureCauses::note_failure(const QString& kind, const QString& source, const QString& cause)
{
    {
        std::lock_guard lock(g_last_lock);
        last_causes()[{kind, source}] = cause;
    }
    if (t_innermost)
        t_innermost->add(cause);
}

void FetchFailureCauses::note_skipped(const QString& kind, const QString& source)
{
    if (!t_innermost)
        return;
    QString cause;
    {
        std::lock_guard lock(g_last_lock);
        const auto it = last_causes().find({kind, source});
        if (it != last_causes().end())
            cause = it->second;
    }
    t_innermost->add(cause);
}

} // namespace brindle
