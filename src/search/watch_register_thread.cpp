#include "search/watch_register_thread.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/search_support/path_policy.h"
#include "platform/fs_name_codec.h"
#include "search/file_index_store.h"
#include "search/root_bounds.h"

#include <QSet>
#include <algorithm>
#include <sys/stat.h>

namespace brindle {

WatchRegisterThread::WatchRegisterThread(FileIndexStore* store, QStringList roots,
                                         std::function<bool(const QString&)> is_self_fn, int limit, QObject* parent)
    : GuardedThread(parent), store_(store), roots_(std::move(roots)), is_self_(std::move(is_self_fn)),
      limit_(std::max(1, limit))
{
}

void WatchRegisterThread::work()
{
    const PathPolicy& policy = PathPolicy::current();
    QStringList out;
    QSet<QString> seen;
    try {
        for (const QString& root : roots_) {
            if (isInterruptionRequested() || out.size() >= limit_)
                break;
            QStringList candidates;
            try {
                candidates = store_->all_folders_ro(root);
            } catch (...) {
                _log_exc(QStringLiteral("WatchRegisterThread.work"));
                continue;
            }
            // A folder another file system is mounted on is not watched into.
            const RootBounds bounds(root);
            std::stable_sort(candidates.begin(), candidates.end(), [&policy](const QString& a, const QString& b) {
                const int da = policy.depth_of(a);
                const int db = policy.depth_of(b);
                return da != db ? da < db : a.size() < b.size();
            });
            for (const QString& c : candidates) {
                if (out.size() >= limit_)
                    break;
                if (c.isEmpty() || seen.contains(c))
                    continue;
                try {
                    if (is_self_ && is_self_(c))
                        continue;
                    ++checks_;
                    struct stat st { };
                    if (::stat(fs_encode(c).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || bounds.beyond(c))
                        continue;
                } catch (...) {
                    continue;
                }
                seen.insert(c);
                out.append(c);
            }
        }
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("WatchRegisterThread.work"));
    }
    if (!out.isEmpty() && !isInterruptionRequested())
        emit dirs_ready(out);
}

} // namespace brindle

#include "moc_watch_register_thread.cpp"
