#pragma once
// A disk that fills, for SQLite's files in one folder: once filled, any
// write that would make a file there longer fails with SQLITE_FULL, as on
// a full file system, and a shared-memory file beside a log cannot be made
// or grown (SQLITE_IOERR_SHMSIZE), while writes within a file's length still
// go through. A disk of a given size refuses a write that would make the
// folder's files together longer than that size. It works as SQLite's default file layer (forwarding everything
// to the one it replaces), so a connection opened after install() sees the
// disk fill whenever that happens. It can also tell a test of each write
// as it is about to be made, to see what else runs meanwhile.
#include <QString>

#include <functional>
#include <string>

namespace brindle::test {

class FullDisk {
public:
    // Puts the layer under every connection opened from now on.
    static void install();
    // The folder's files can grow no more from now on.
    static void fill(const QString& folder);
    // Space is back.
    static void free();
    // A disk of `bytes` for the folder: a write that would make its files
    // together longer fails with SQLITE_FULL; below 0 there is no bound, and
    // the sizes are only measured.
    static void bound(const QString& folder, long long bytes);
    // The largest the folder's files were together since bound().
    static long long peak();
    // Calls `watch` with the file's path on the writing thread before each
    // write is made; empty stops it. The write waits for `watch` to return.
    static void watch_writes(std::function<void(const std::string& path)> watch);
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
