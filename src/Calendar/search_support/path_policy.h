#pragma once
// The path rules of the file search. Paths follow the host: on Linux "/" is
// the only separator, case is kept and compared exactly, and a drive is the
// mount point of a real file system. The Windows form keeps the program's
// drive-letter logic ("C:\", "\" separators, case-insensitive) testable with
// its own examples. One policy is current for the process; tests swap it.
#include "platform/mount_table.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace brindle {

enum class PathForm { Windows, Posix };

class PathPolicy {
public:
    // Folder test and mount table are seams: the Windows form cannot ask the
    // host about "C:\", and tests replace the mount table.
    using DirExists = std::function<bool(const QString&)>;
    using MountTable = std::function<std::vector<MountEntry>()>;

    explicit PathPolicy(PathForm form, DirExists dir_exists = {}, MountTable mounts = {});

    PathForm form() const { return form_; }
    bool is_windows() const { return form_ == PathForm::Windows; }
    QChar separator() const;

    // Lexical normalisation: separators unified, repeated ones and "." / ".."
    // folded, no trailing separator except on a drive root. Returns an empty
    // text for a path that is not absolute.
    QString normalise(const QString& path) const;
    // The comparison form: Windows lower-cases and uses "\"; Posix keeps it.
    QString case_fold(const QString& path) const;
    bool is_absolute(const QString& path) const;
    bool dir_exists(const QString& path) const;

    QString join_dir_name(const QString& dirpath, const QString& name) const;
    // fn at or under rk, both already case-folded.
    bool path_under_nc(const QString& fn, const QString& rk) const;
    // The folder part of a path (everything before the last separator), or
    // an empty text when there is none.
    QString parent_of(const QString& path) const;
    // Separators in a normalised path: the depth of a folder below its drive.
    int depth_of(const QString& path) const;

    // Drive roots that exist: "A:\".."Z:\" (Windows) or the mount points of
    // real file systems, "/" always first, leaving out a bind mount of a
    // folder another drive already holds (Posix). `is_folder` looks in
    // place of the policy's own folder test when given.
    QStringList drive_roots(const DirExists& is_folder = {}) const;
    // The drive a normalised absolute path lies on: "C:" (Windows) or the
    // deepest real mount point holding it (Posix). Empty when there is none.
    QString drive_of(const QString& path) const;
    // The root folder of a drive text as drive_of gives it.
    QString drive_root(const QString& drive) const;
    // The mount table entry of a Posix drive; empty fields when unknown.
    MountEntry mount_of(const QString& drive) const;
    // The whole mount table, as it stands now.
    std::vector<MountEntry> mount_table() const { return mounts_(); }

    // The policy in force; Posix with the host's table unless a test set one.
    static const PathPolicy& current();
    static void set_current(std::shared_ptr<const PathPolicy> policy); // null: host
    static bool is_pseudo_fs(const QString& fs_type);

private:
    std::vector<MountEntry> real_mounts() const;
    // Mount `at` shows a folder that an earlier or wider mount of the same
    // file system in `mounts` already shows.
    static bool bind_of_covered(const std::vector<MountEntry>& mounts, std::size_t at);

    PathForm form_;
    DirExists dir_exists_;
    MountTable mounts_;
    // The table is read at most every few seconds: drives are looked up per path.
    mutable std::mutex mounts_mutex_;
    mutable std::vector<MountEntry> mounts_cache_;
    mutable qint64 mounts_read_ms_ = -1;
};

} // namespace brindle
