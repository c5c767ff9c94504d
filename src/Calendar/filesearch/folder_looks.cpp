#include "Calendar/filesearch/folder_looks.h"

#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/search_support/path_policy.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace brindle {

namespace folder_looks_detail {

// Paths typed into the box stay known for the session; this many at most.
constexpr int kKnownMost = 1000;

} // namespace folder_looks_detail

using namespace folder_looks_detail;

struct FolderLooks::Answer {
    std::mutex mutex;
    std::condition_variable in;
    bool done = false;
    bool folder = false;
};

FolderLooks::FolderLooks(QObject* parent) : QObject(parent) { }

bool FolderLooks::is_folder(const QString& path, bool guess)
{
    if (late_.contains(path))
        return assumed(path, guess);
    auto answer = std::make_shared<Answer>();
    GuardedThread* t = GuardedThread::create([path, answer] {
        const bool folder = PathPolicy::current().dir_exists(path);
        std::lock_guard lock(answer->mutex);
        answer->folder = folder;
        answer->done = true;
        answer->in.notify_all();
    });
    t->setObjectName(QStringLiteral("folder_look"));
    connect(t, &QThread::finished, this, [this, path, answer] { late_answer_in(path, answer); });
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    start_thread(t);
    std::unique_lock lock(answer->mutex);
    if (answer->in.wait_for(lock, std::chrono::milliseconds(WAIT_MS), [&] { return answer->done; })) {
        if (known_.size() >= kKnownMost)
            known_.clear();
        known_.insert(path, answer->folder);
        return answer->folder;
    }
    lock.unlock();
    late_.insert(path, Late{answer});
    return assumed(path, guess);
}

bool FolderLooks::assumed(const QString& path, bool guess)
{
    const bool folder = known_.value(path, guess);
    Late& late = late_[path];
    (folder ? late.told_folder : late.told_none) = true;
    return folder;
}

void FolderLooks::late_answer_in(const QString& path, const std::shared_ptr<Answer>& answer)
{
    const auto it = late_.constFind(path);
    if (it == late_.cend() || it->answer != answer)
        return; // answered within its wait
    const Late late = *it;
    late_.erase(it);
    known_.insert(path, answer->folder);
    if (answer->folder ? late.told_none : late.told_folder)
        emit answered_otherwise();
}

} // namespace brindle

#include "moc_folder_looks.cpp"
