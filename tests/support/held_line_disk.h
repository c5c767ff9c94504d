#pragma once
// A disk as slow as the test likes, for the line of writes: every write made
// off the thread that made it is held at its first step until released (the
// start-up log's marks made before are written first, since its writer is
// not in the line);
// writes on that thread go through at once and are counted, since a save
// that ought to have left the thread did not.
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace brindle::test {

class HeldLineDisk {
public:
    HeldLineDisk();
    // Releases the disk, waits for the line and takes the seam away.
    ~HeldLineDisk();
    HeldLineDisk(const HeldLineDisk&) = delete;
    HeldLineDisk& operator=(const HeldLineDisk&) = delete;

    void release() { held_ = false; }
    int written_on_this_thread() const { return on_this_thread_; }
    int started_elsewhere() const { return elsewhere_; }
    // What `look` found at each held write's start, before it was held (the
    // file's bytes as the write found them, say), in the order they started.
    void look_at_each_start(std::function<QString()> look) { look_ = std::move(look); }
    std::vector<QString> looks();

private:
    std::atomic<bool> held_{true};
    std::atomic<int> on_this_thread_{0};
    std::atomic<int> elsewhere_{0};
    std::function<QString()> look_;
    std::mutex lock_;
    std::vector<QString> looks_;
};

// The file's bytes as they are now, without waiting for its writes in line.
QByteArray bytes_on_disk_now(const QString& path);

} // namespace brindle::test
