#pragma once
// The file of a record store: one JSON array of objects, read whole and
// rewritten whole, never past the store's bound (data_file_bounds.h). A file
// that exists but cannot be read (or holds no array, or non-object entries,
// or is larger than the bound) is copied aside before the first write
// replaces it.
#include "Calendar/core/json_io.h"
#include "Calendar/core/unreadable_file_guard.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace brindle {

class RecordListFile {
public:
    RecordListFile(QString path, qint64 max_bytes) : path_(std::move(path)), max_bytes_(max_bytes) { }

    // The records of the file: an empty array when it is missing or
    // unreadable; entries that are not objects are left out. With
    // `bytes_read`, the bytes they were read from (as read_bytes gives them).
    Json load(std::optional<QByteArray>* bytes_read = nullptr);
    // Whether the last load found the file at all.
    bool existed() const { return existed_; }
    // The file's bytes as they are now; nullopt when it is missing, cannot
    // be read or is past the bound.
    std::optional<QByteArray> read_bytes() const;

    // Replaces the file with the written form of `records`, through the
    // line of writes (data_saves.h): the caller goes on at once, and a write
    // that fails there is told to the data-save listener, the file keeping
    // its old bytes. Throws FileTooLargeError, before anything is written,
    // when the written form would be past the bound, and FileWriteError when
    // an unreadable file cannot be kept aside.
    void save(const Json& records);

    const QString& path() const { return path_; }
    qint64 max_bytes() const { return max_bytes_; }

private:
    QString path_;
    qint64 max_bytes_;
    UnreadableFileGuard guard_;
    bool existed_ = false;
};

} // namespace brindle
