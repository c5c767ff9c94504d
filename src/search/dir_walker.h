#pragma once
// The build's directory walk: everything below a root, depth first, one
// entry per next(). Links are never followed, the walk stays on the root's
// file system (like find -xdev), and a folder whose device and inode already
// lie on its own path (a bind mount of an ancestor) is not entered. Files of
// folders that are not searchable are never produced; folders always are,
// so the build's acceptance rule judges them. A folder's names are read at
// once and given in byte order, the order of the index the build makes, so
// its sort finds them nearly in place. Memory grows with the stack of
// pending folders and the largest folder, not with the files.
#include "search/path_filter.h"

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
    QString full;  // folders only: a file's is dir joined with name
    QString name;
    qint64 size = 0;
    double mtime = 0.0;
    bool is_dir = false;
    quint32 attrs = 0;  // 0x10 folder, 0x2 hidden (a dot name)
};

class DirWalker {
public:
    DirWalker(const QString& root, const PathFilter& filter, const std::atomic<bool>* cancelled);
    ~DirWalker();
    DirWalker(const DirWalker&) = delete;
    DirWalker& operator=(const DirWalker&) = delete;

    std::optional<WalkEntry> next();

private:
    struct Chain;  // (device, inode) of a folder and its ancestors
    struct Pending {
        QString path;
        std::shared_ptr<const Chain> chain;
    };
    bool open_next_dir();
    void read_names();
    void close_dir();

    const PathFilter& filter_;
    const std::atomic<bool>* cancelled_;
    unsigned long long root_dev_ = 0;
    bool root_ok_ = false;
    std::vector<Pending> stack_;
    __dirstream* dir_ = nullptr;
    std::string names_;  // the open folder's names, each ended by a zero byte
    std::vector<std::size_t> name_starts_;  // in byte order of the names
    std::size_t next_name_ = 0;
    Pending current_;
    bool current_searchable_ = false;
};

} // namespace brindle
