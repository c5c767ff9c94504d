#pragma once
// How the GUI thread drives the reminder player that lives on the media
// thread: every call is posted as a queued invocation and returns at once, so
// the GUI never waits inside the media back end.
#include <QUrl>

#include <functional>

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
// running, drops the call silently.
class QueuedPlayerPort final : public ReminderMediaPort {
public:
    QueuedPlayerPort(std::function<QObject*()> player, std::function<QThread*()> thread);

    void _media_set_source(const QUrl& url) override;
    void _media_play() override;
    void _media_stop() override;

private:
    QObject* ready_player() const;

    std::function<QObject*()> player_;
    std::function<QThread*()> thread_;
};

} // namespace brindle
