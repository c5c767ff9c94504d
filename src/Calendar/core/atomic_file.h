#pragma once
// Whole-file replacement that never leaves a torn file: the bytes go to a
// uniquely named temporary file in the same folder, are flushed to disk and
// renamed over the target.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <stdexcept>

namespace brindle {

// A write of a data file that failed, with the path and the system's error
// number, so that the user can be told the cause in words.
class FileWriteError : public std::runtime_error {
public:
    FileWriteError(const std::string& what, QString path, int error_number)
        : std::runtime_error(what), path_(std::move(path)), error_number_(error_number)
    {
    }
    const QString& path() const { return path_; }
    int error_number() const { return error_number_; }

private:
    QString path_;
    int error_number_;
};

// Throws FileWriteError with the system's reason when any step fails;
// the target then keeps its old bytes and no temporary file is left. After
// the rename the folder is flushed too, so the new name survives a power
// loss. `mode` applies from creation on, so 0600 files are never readable by
// others. Temporary files are named "<name>.tmp.<pid>.<hex>". The write
// takes its turn in the file's line (deferred_writes.h); under a WritesLater
// it is handed to the line's own thread instead.
void write_file_atomic(const QString& path, const QByteArray& bytes, int mode = 0644);

// The write itself, here and now: for the line of deferred writes.
void write_file_atomic_now(const QString& path, const QByteArray& bytes, int mode = 0644);

// The same whole-file replacement without waiting for the disk: readers
// still see the old or the new bytes, never a mix, but a power loss may
// lose the change. For diagnostic logs written on the start-up path, where
// two flushes per line would cost more than the line is worth.
void replace_file_unflushed(const QString& path, const QByteArray& bytes, int mode = 0644);

// Removes the temporary files a crash mid-write left in `folder` (our
// naming only, last changed before `older_than`); returns how many.
int remove_stale_temp_files(const QString& folder, const QDateTime& older_than);

// Test seam: called before each step of write_file_atomic; a non-zero
// result is taken as that step failing with this errno. Empty restores.
enum class AtomicWriteStep { create, write, sync, close, rename };
void _set_atomic_write_fault(std::function<int(AtomicWriteStep)> fault);

// Reads the whole file; an empty result with ok=false on failure, and also
// when the file holds more than `max_bytes`: such a file is not read at all.
QByteArray read_file_bytes(const QString& path, bool* ok, qint64 max_bytes);

} // namespace brindle
