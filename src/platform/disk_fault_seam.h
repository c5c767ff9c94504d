#pragma once
// A test seam on the file operations of the batch tools: a hook that may
// fail any listing, rename, copy or folder operation on a chosen path with
// an errno of its choice. Tests run as root, where chmod cannot produce
// "permission denied"; the hook can. Without a hook every call answers 0
// at the cost of one atomic load.
#include <QString>

#include <functional>

namespace brindle {

enum class DiskOp { List, Rename, CopyOpen, CopyData, MakeDir, RemoveDir, ReadOpen };

// Returns the errno to fail `op` on `path` with, or 0 to let it run.
using DiskFaultHook = std::function<int(DiskOp op, const QString& path)>;

// Installs `hook` for the whole process; an empty function removes it.
void set_disk_fault_hook(DiskFaultHook hook);

// The injected errno for `op` on `path`, or 0.
int disk_fault(DiskOp op, const QString& path);

// Whether a hook is installed (callers may skip building the path text).
bool disk_fault_hook_installed();

} // namespace brindle
