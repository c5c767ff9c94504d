#pragma once
// A write refused before it began because the file would outgrow the bound
// its reader accepts: written anyway, the next start could not read it back.
// It travels the way a failed write does (a FileWriteError with EFBIG), so
// every caller that tells a full disk tells this too.
#include "Calendar/core/atomic_file.h"

#include <QFileInfo>
#include <QString>

#include <cerrno>

namespace brindle {

class FileTooLargeError : public FileWriteError {
public:
    FileTooLargeError(const QString& path, qint64 size, qint64 max_bytes)
        : FileWriteError(QStringLiteral("%1 将有 %2 MB，超过 %3 MB 的上限")
                             .arg(QFileInfo(path).fileName(), megabytes_text(size), megabytes_text(max_bytes))
                             .toStdString(),
                         path, EFBIG),
          size_(size), max_bytes_(max_bytes)
    {
    }
    qint64 size() const { return size_; }
    qint64 max_bytes() const { return max_bytes_; }

    // A size as the user reads it: whole megabytes, else rounded up to a
    // tenth, so that a size just past a bound never reads as the bound.
    static QString megabytes_text(qint64 bytes)
    {
        constexpr qint64 mb = 1 << 20;
        if (bytes % mb == 0)
            return QString::number(bytes / mb);
        return QString::number(double((bytes * 10 + mb - 1) / mb) / 10, 'f', 1);
    }

private:
    qint64 size_;
    qint64 max_bytes_;
};

// Throws FileTooLargeError when `size` bytes would not be read back under
// `max_bytes`.
inline void refuse_past_bound(const QString& path, qint64 size, qint64 max_bytes)
{
    if (size > max_bytes)
        throw FileTooLargeError(path, size, max_bytes);
}

} // namespace brindle
