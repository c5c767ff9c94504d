#pragma once
// One folder of the build's walk: its names read at once and given in byte
// order, decoded without loss (fs_decode), the folder opened from its
// parent's handle (the order of the index the build makes, so its sort finds them
// nearly in place), each with the metadata the index keeps. Links are never
// followed; a subfolder is handed back to be entered only when the root's
// bounds allow it (RootBounds: no other file system is mounted on it, and
// it is no loop, which is not even listed) and the filter wants it. Files of a folder that is not searchable are never
// produced; folders always are, so the build's acceptance rule judges them. Each folder is read by one thread; readers
// of different folders may run side by side.
#include "search/path_filter.h"
#include "search/root_bounds.h"

#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct __dirstream;

namespace brindle {

struct WalkEntry {
    QString dir;  // the listed folder, shared by its entries
    QString full; // folders only: a file's is dir joined with name
    QString name;
    qint64 size = 0;
    double mtime = 0.0;
    bool is_dir = false;
    quint32 attrs = 0; // 0x10 folder, 0x2 hidden (a dot name)
};

// An open folder that subfolders waiting to be listed are opened from, so
// that neither depth nor path length limits the walk.
struct WalkDirHandle {
    int fd_ = -1;
    explicit WalkDirHandle(int f) : fd_(f) { }
    ~WalkDirHandle();
    WalkDirHandle(const WalkDirHandle&) = delete;
    WalkDirHandle& operator=(const WalkDirHandle&) = delete;
};

struct WalkFolder {
    QString path; // spelled as the entries' `dir`
    std::shared_ptr<const WalkChain> chain;
    // The parent folder and this folder's name in it, as the file system
    // gives it; no parent: opened by its path (the root).
    std::shared_ptr<const WalkDirHandle> parent{};
    std::string name{};
};

// What every folder of one walk shares.
struct WalkRules {
    const PathFilter* filter = nullptr;
    const std::atomic<bool>* cancelled = nullptr;
    // The ends inside the root (RootBounds::ends_at), read at start().
    std::optional<RootBounds> bounds;

    bool is_cancelled() const { return cancelled && cancelled->load(std::memory_order_relaxed); }
    // The walk's first folder, or nothing when `root` is not a folder (a
    // link to one included). Sets bounds.
    std::optional<WalkFolder> start(const QString& root);
};

class WalkFolderReader {
public:
    explicit WalkFolderReader(WalkFolder folder, const WalkRules& rules);
    ~WalkFolderReader();
    WalkFolderReader(const WalkFolderReader&) = delete;
    WalkFolderReader& operator=(const WalkFolderReader&) = delete;

    // False when the folder cannot be listed (vanished, no right, no longer a
    // folder); it then gives no entries.
    bool open();
    // The next entry, in byte order of the names; false at the folder's end
    // or once the walk is cancelled. `enter` gets a subfolder to walk.
    bool next(WalkEntry& out, std::optional<WalkFolder>& enter);

private:
    void read_names();

    WalkFolder folder_;
    const WalkRules& rules_;
    __dirstream* dir_ = nullptr;
    std::shared_ptr<const WalkDirHandle> handle_; // for the subfolders, made at the first one
    bool searchable_ = false;
    std::string names_;                    // each ended by a zero byte
    std::vector<std::size_t> name_starts_; // in byte order of the names
    std::size_t next_name_ = 0;
};

} // namespace brindle
