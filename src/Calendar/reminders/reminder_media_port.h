#pragma once
// How the GUI thread drives the reminder player that lives on the media
// thread: every call is posted as a queued invocation and returns at once, so
// the GUI never waits inside the media back end.
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class QObject;
class QThread;

namespace brindle {

class ReminderMediaPort {
public:
    virtual ~ReminderMediaPort() = default;
    virtual void _media_set_source(const QUrl& url) = 0;
    virtual void _media_play() = 0;
    virtual void _media_stop() = 0;
};

// Posts "setSource", "play" and "stop" to the player object. The getters are
// read on every call; a missing player or thread, or a thread that is not
// running, drops the call silently - unless `starting` says the player is
// still being set up (the window makes it after its first frame): then
// `start_now` is asked to bring it up at once (a reminder due at start-up
// rings while its pop-up is open, not after), and calls that still find no
// player are kept and posted in order by deliver_pending(). A stop is never
// what brings the player up: with no player nothing plays.
class QueuedPlayerPort final : public ReminderMediaPort {
public:
    QueuedPlayerPort(std::function<QObject*()> player, std::function<QThread*()> thread,
                     std::function<bool()> starting = {}, std::function<void()> start_now = {});

    void _media_set_source(const QUrl& url) override;
    void _media_play() override;
    void _media_stop() override;

    // Posts the calls kept while the player was being set up; drops them
    // when it still is not ready.
    void deliver_pending();

private:
    struct PendingCall {
        const char* method;
        std::optional<QUrl> url;
    };
    QObject* ready_player() const;
    void post(const char* method, const std::optional<QUrl>& url);

    std::function<QObject*()> player_;
    std::function<QThread*()> thread_;
    std::function<bool()> starting_;
    std::function<void()> start_now_;
    std::vector<PendingCall> pending_;
};

} // namespace brindle
