#pragma once
// Builds the index of a set of search roots from scratch, streaming into the
// per-drive databases in committed batches of 5,000. A root that is the
// mount point of a readable NTFS volume is read from its master file table;
// any other root, or a drive whose table cannot be read, is walked. Roots of
// one drive are prepared together, finalised one after another and each
// announced with root_finished (root, rows, seconds) before the next drive.
// Cancel with request_cancel(); prepared roots are then finalised not ready. A
// run-ending error still finalises the prepared roots (ready 0) so the
// partition gets its unique index back, and build_failed names its cause
// before the thread ends. A root whose last rows or finishing steps fail to
// be written is never announced: build_failed names the cause, and the run
// goes on with the next root. abandon() ends the run at its next
// statement without that finalising: the roots stay not ready, and the next
// writer of the partition makes its indexes again. Signals are emitted on
// this thread. A root followed by its drive's change monitor (set_follow)
// has each folder watched before the walk lists it, and is announced once
// the changes made during its build are in the index too; when the index
// refuses those, build_failed names the cause instead. Given the monitors
// told to stop before it (set_prior_writers), it writes nothing until they
// have ended, or until it is cancelled meanwhile.
#include "Calendar/core/guarded_thread.h"
#include "Calendar/search_support/mft_volume_iterator.h"
#include "search/path_filter.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace brindle {

class BuildFollow;
class FileIndexStore;
class RetiredMonitors;

class FileBuildThread : public GuardedThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileBuildThread)
public:
    static constexpr int PROGRESS_STEP = 50000;

    FileBuildThread(FileIndexStore* store, QStringList roots, const QStringList& excluded, const QStringList& includes,
                    bool show_all, bool rebuild = false, QObject* parent = nullptr);

    void request_cancel() { cancelled_.store(true); }
    bool cancel_requested() const { return cancelled_.load(); }
    // For the end of the program or the store: stops even the finalising.
    void abandon();

    static bool _accept(const PathFilter& filter, const QString& full, const QString& name, bool is_dir, quint32 attrs,
                        bool show_all);

    // A pull over a drive's master file table; throws VolumeError.
    using MftPull = std::function<std::optional<MftEntry>()>;
    using MftSource = std::function<MftPull(const QString& drive, const QStringList& roots)>;
    // Replaces the table reader (tests); the default is _iter_mft_volume.
    void set_mft_source(MftSource source) { mft_source_ = std::move(source); }
    // By root key (index_root_key): the monitors following the roots, each
    // told begin() before the build starts.
    void set_follow(QHash<QString, std::shared_ptr<BuildFollow>> follow) { follow_ = std::move(follow); }
    void set_prior_writers(std::shared_ptr<const RetiredMonitors> prior) { prior_writers_ = std::move(prior); }

signals:
    void root_finished(const QString& root, qint64 count, double seconds);
    void partial_ready(const QString& root);
    void progress(qint64 count);
    // An error ended the run, or a root's build: the roots not announced
    // stay not ready.
    void build_failed(const QString& cause);

protected:
    void work() override;

private:
    struct RootBuilder;
    // Closes the builders' connections, leaving their work undone.
    void drop_abandoned(std::vector<RootBuilder>& builders);
    void build_group(const QString& drive, const QStringList& group_roots);
    // The root's rows are in: its monitor writes what it kept meanwhile;
    // the cause when the index refused that.
    std::optional<QString> follow_committed(const QString& root);
    std::shared_ptr<BuildFollow> follow_of(const QString& root) const;
    void flush_one(RootBuilder& b, const QString& dir, const QString& name, qint64 size, double mtime, bool is_dir);
    // Inserts and commits b.batch, which it leaves as it was.
    void write_batch(RootBuilder& b);
    // Ends the batch just written: commits it and tells of the new rows.
    void commit_batch(RootBuilder& b);
    void count_entries(qint64 n);
    // `dir` is the folder holding the entry, as the enumeration spells it.
    // During a walk it runs on the walk's batching thread (the last folder
    // decided is its own state there).
    bool accept_entry(const QString& full, const QString& dir, const QString& name, bool is_dir, quint32 attrs);

    FileIndexStore* store_;
    QStringList roots_;
    PathFilter filter_;
    bool show_all_;
    bool rebuild_;
    MftSource mft_source_;
    QHash<QString, std::shared_ptr<BuildFollow>> follow_;
    std::shared_ptr<const RetiredMonitors> prior_writers_;
    QSet<QString> committed_; // keys of the roots whose monitor has their changes
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> abandoned_{false};
    qint64 counter_ = 0;
    QString last_parent_;
    bool last_parent_searchable_ = false;
};

} // namespace brindle
