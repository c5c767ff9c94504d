#pragma once
// A disk that fills, for SQLite's files in one folder: once filled, any
// write that would make a file there longer fails with SQLITE_FULL, as on
// a full file system, while writes within a file's length still go
// through. It works as SQLite's default file layer (forwarding everything
// to the one it replaces), so a connection opened after install() sees the
// disk fill whenever that happens.
#include <QString>

namespace brindle::test {

class FullDisk {
public:
    // Puts the layer under every connection opened from now on.
    static void install();
    // The folder's files can grow no more from now on.
    static void fill(const QString& folder);
    // Space is back.
    static void free();
};

// Frees the disk when the scope ends.
class FullDiskScope {
public:
    explicit FullDiskScope(const QString& folder) { FullDisk::fill(folder); }
    ~FullDiskScope() { FullDisk::free(); }
    FullDiskScope(const FullDiskScope&) = delete;
    FullDiskScope& operator=(const FullDiskScope&) = delete;
};

} // namespace brindle::test
