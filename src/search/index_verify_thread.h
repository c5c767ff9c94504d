#pragma once
// The one verifier of the process: walks each ready root from the top,
// compares every folder's signature with the stored one, re-synchronises
// only changed folders and skips the subtree of an unchanged one. Jobs come
// through a one-slot mailbox; verify_finished(added, removed, changed,
// scanned) ends every job that was not cancelled; write_failed comes before
// it for each root whose changes the index refused, and root_not_walked for
// each root that was no folder at its turn (its rows are left as they are:
// an unmounted disk comes back). Only this thread looks at the roots on
// disk. The same rule of use as
// the build decides what belongs to the index, and like the build's walk it
// stays on each root's file system.
#include "Calendar/core/guarded_thread.h"
#include "search/file_index_types.h"
#include "search/path_filter.h"
#include "search/root_bounds.h"

#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace brindle {

class FileIndexStore;

class IndexVerifyThread : public GuardedThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IndexVerifyThread)
public:
    explicit IndexVerifyThread(FileIndexStore* store);
    ~IndexVerifyThread() override;

    void submit(FileIndexStore* store, const QStringList& roots, const QStringList& excluded,
                const QStringList& includes, bool show_all);
    void request_cancel() { cancelled_.store(true); }
    bool in_flight() const;
    void stop(int wait_ms = 3000);

    // (accepted children, accepted subfolders on the root's file system in
    // listing order) of the folder, as the root's walk takes them.
    std::pair<DirChildren, std::vector<ChainedFolder>> _children_of(const ChainedFolder& d,
                                                                    const RootBounds& bounds) const;

signals:
    void verify_finished(int added, int removed, int changed, int scanned);
    // A root's changes the index refused: rolled back since its last commit.
    // `build`: the root's build (FileIndexStore::build_of) when it was refused.
    void write_failed(const QString& root_key, const QString& cause, quint64 build);
    void root_not_walked(const QString& root_key);

protected:
    void work() override;

private:
    struct Job {
        QStringList roots, excluded, includes;
        bool show_all = true;
    };
    void run_one(FileIndexStore* store, const Job& job);

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    FileIndexStore* store_;
    std::optional<Job> job_;
    std::atomic<bool> cancelled_{false};
    bool job_running_ = false;
    bool stopping_ = false;
    PathFilter filter_;
    bool show_all_ = true;
};

} // namespace brindle
