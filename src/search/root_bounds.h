#pragma once
// What every walk of one root keeps to: it never passes where another file
// system starts (FileSystemEnds, read from the mount table when the bounds
// are made) and never enters a folder whose (device, inode) is already on
// its own path from the root (a loop: a bind mount of an ancestor), which
// find leaves out as well. Such a loop folder is not listed at all; an end
// is listed as a folder and not entered. Immutable; any thread.
#include <QSet>
#include <QString>
#include <memory>

namespace brindle {

class FileSystemEnds;

// (device, inode) of a folder and of its ancestors up to the root.
struct WalkChain {
    unsigned long long dev;
    unsigned long long ino;
    std::shared_ptr<const WalkChain> parent;

    bool holds(unsigned long long d, unsigned long long i) const;
};

// A folder a walk is still to list, with its chain.
struct ChainedFolder {
    QString path;
    std::shared_ptr<const WalkChain> chain;
};

class RootBounds {
public:
    // With the mount table as it is now.
    explicit RootBounds(const QString& root);
    RootBounds(const QString& root, const FileSystemEnds& ends);

    const QString& root() const { return root_; }
    // Another file system is mounted on the folder `key` (index_root_key)
    // inside the root.
    bool ends_at(const QString& key) const { return ends_.contains(key); }
    // `path` lies on another file system than the root: at or below an end.
    bool beyond(const QString& path) const;
    // The chain of the folder `path` (the root or below it), each folder on
    // the way looked at now; none when one of them is not a folder, is an
    // end, or is a loop.
    std::shared_ptr<const WalkChain> chain_to(const QString& path) const;
    // The folder `path` is a loop: its (device, inode) is one of a folder
    // on its way down from the root.
    bool loops_at(const QString& path) const;
    // A subfolder `child` of `folder` to enter, listed with its dev and ino.
    static ChainedFolder below(const ChainedFolder& folder, const QString& child, unsigned long long dev,
                               unsigned long long ino);

private:
    QString root_; // normal form
    QString root_key_;
    QSet<QString> ends_;
};

} // namespace brindle
