#pragma once
// The build's directory walk on the calling thread: everything below a
// root, depth first, one entry per next(), each folder read by a
// WalkFolderReader (its rules: byte order, links never followed, one file
// system, no ancestor entered twice). Memory grows with the stack of pending
// folders and the largest folder, not with the files.
#include "search/walk_folder_reader.h"

namespace brindle {

class DirWalker {
public:
    DirWalker(const QString& root, const PathFilter& filter, const std::atomic<bool>* cancelled);
    DirWalker(const DirWalker&) = delete;
    DirWalker& operator=(const DirWalker&) = delete;

    std::optional<WalkEntry> next();

private:
    WalkRules rules_;
    std::vector<WalkFolder> stack_;
    std::optional<WalkFolderReader> reader_;
};

} // namespace brindle
