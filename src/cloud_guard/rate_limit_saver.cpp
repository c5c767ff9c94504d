#include "cloud_guard/rate_limit_saver.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/unreadable_file_guard.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <pthread.h>

namespace brindle {

RateLimitSaver::~RateLimitSaver()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void RateLimitSaver::submit(const QString& path, std::vector<double> hits)
{
    std::lock_guard<std::mutex> guard(mutex_);
    pending_ = Snapshot{path, std::move(hits)};
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            _log_exc_once(QStringLiteral("RateLimitSaver.thread"));
            pending_.reset(); // the in-memory hits stay authoritative
            return;
        }
    }
    wake_.notify_one();
}

void RateLimitSaver::wait_idle()
{
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !busy_; });
}

void RateLimitSaver::run()
{
    pthread_setname_np(pthread_self(), "cloud-guard-sav");
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_.has_value() || stopping_; });
        if (!pending_)
            return;
        Snapshot snapshot = std::move(*pending_);
        pending_.reset();
        busy_ = true;
        lock.unlock();
        write_snapshot(snapshot);
        lock.lock();
        busy_ = false;
        if (!pending_)
            idle_.notify_all();
    }
}

void RateLimitSaver::write_snapshot(const Snapshot& snapshot)
{
    try {
        QDir().mkpath(QFileInfo(snapshot.path).absolutePath());
        Json hits = Json::array();
        for (double t : snapshot.hits)
            hits.push_back(t);
        Json state = Json::object();
        state["hits"] = std::move(hits);
        state["saved"] = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        // A state file that cannot be read (or is past its bound) is kept aside first.
        if (!set_aside_before_replacing(snapshot.path, kDataFileMaxBytes, holds_json_object))
            return;
        write_file_atomic(snapshot.path, QByteArray::fromStdString(dump_json(state, JsonFormat::compact())));
    } catch (const std::exception&) {
        // A failed save keeps the previous file; the limiter works from memory.
    }
}

} // namespace brindle
