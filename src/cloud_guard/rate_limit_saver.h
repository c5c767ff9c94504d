#pragma once
// Writes the rate limiter's state file on a background thread. Saves that
// arrive while one is running collapse into the latest snapshot, so the file
// always ends up holding one complete list, the newest one.
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace brindle {

class RateLimitSaver {
public:
    RateLimitSaver() = default;
    ~RateLimitSaver(); // finishes the pending save, then stops the thread
    RateLimitSaver(const RateLimitSaver&) = delete;
    RateLimitSaver& operator=(const RateLimitSaver&) = delete;

    // Never blocks on the disk; a failure to start the thread is ignored.
    void submit(const QString& path, std::vector<double> hits);
    // Blocks until no save is pending or running.
    void wait_idle();

private:
    struct Snapshot {
        QString path;
        std::vector<double> hits;
    };
    void run();
    static void write_snapshot(const Snapshot& snapshot);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Snapshot> pending_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace brindle
