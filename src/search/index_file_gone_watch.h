#pragma once
// Tells when an index file may have gone: its descriptor turns readable once
// an entry of the file's folder is deleted, moved away or replaced, or the
// folder itself goes. A connection kept open then asks whether its file is
// still there, without looking on a timer. A move of a folder above the
// file's is not seen here; the connection's next write finds it.
#include <QString>

namespace brindle {

class IndexFileGoneWatch {
public:
    IndexFileGoneWatch();
    ~IndexFileGoneWatch();
    IndexFileGoneWatch(const IndexFileGoneWatch&) = delete;
    IndexFileGoneWatch& operator=(const IndexFileGoneWatch&) = delete;

    // -1 when the system gave no watch: then nothing is told.
    int fd() const { return fd_; }
    // Watches the folder of `file` instead of the one before.
    void watch(const QString& file);
    void clear();
    // Empties what was told.
    void drain();

private:
    int fd_ = -1;
    int wd_ = -1;
};

} // namespace brindle
