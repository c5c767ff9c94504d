#pragma once
// A copy that never replaces anything and never leaves half a file: the
// bytes go to a hidden temporary file in the target's folder, which gets
// the source's permission bits and access and modification times, and is
// then linked into place without replacing (renameat2 NOREPLACE where the
// file system has no hard links). A failure or a stop request removes the
// temporary file. Only regular files are copied; a FIFO is refused at once.
#include <QString>

#include <functional>

namespace brindle {

struct ExclusiveCopy {
    enum class Outcome { Copied, TargetExists, Stopped, Failed };
    Outcome outcome = Outcome::Failed;
    QString error; // the system's text when Failed
};

// `stop` is asked between chunks; true drops the copy (Stopped).
ExclusiveCopy copy_file_exclusive(const QString& src, const QString& dst, const std::function<bool()>& stop = {});

} // namespace brindle
