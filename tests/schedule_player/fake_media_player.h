#pragma once
// A built-in player stand-in that records each call it receives as one text
// line, and the thread it ran on. Lives on whatever thread it is moved to.
#include "schedule_player/media_player_port.h"

#include <QStringList>
#include <QThread>

#include <mutex>

namespace brindle::schedule_player::test {

class FakeMediaPlayer final : public MediaPlayerPort {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeMediaPlayer)
public:
    FakeMediaPlayer() = default;

    void stop() override { record(QStringLiteral("stop")); }
    void set_source(const QUrl& url) override { record(QStringLiteral("source ") + url.toLocalFile()); }
    void set_position(qint64 ms) override { record(QStringLiteral("seek %1").arg(ms)); }
    void play() override { record(QStringLiteral("play")); }

    QStringList calls() const
    {
        std::lock_guard guard(lock_);
        return calls_;
    }
    bool all_on_expected_thread() const
    {
        std::lock_guard guard(lock_);
        return !wrong_thread_;
    }
    void expect_thread(const QThread* thread)
    {
        std::lock_guard guard(lock_);
        expected_ = thread;
    }

private:
    void record(const QString& call)
    {
        std::lock_guard guard(lock_);
        calls_ << call;
        if (expected_ && QThread::currentThread() != expected_)
            wrong_thread_ = true;
    }

    mutable std::mutex lock_;
    QStringList calls_;
    const QThread* expected_ = nullptr;
    bool wrong_thread_ = false;
};

} // namespace brindle::schedule_player::test
