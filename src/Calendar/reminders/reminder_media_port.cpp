#include "Calendar/reminders/reminder_media_port.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace brindle {

QueuedPlayerPort::QueuedPlayerPort(std::function<QObject*()> player, std::function<QThread*()> thread,
                                   std::function<bool()> starting, std::function<void()> start_now)
    : player_(std::move(player)), thread_(std::move(thread)), starting_(std::move(starting)),
      start_now_(std::move(start_now))
{
}

QObject* QueuedPlayerPort::ready_player() const
{
    QObject* player = player_ ? player_() : nullptr;
    QThread* thread = thread_ ? thread_() : nullptr;
    if (!player || !thread || !thread->isRunning())
        return nullptr;
    return player;
}

void QueuedPlayerPort::post(const char* method, const std::optional<QUrl>& url)
{
    QObject* player = ready_player();
    if (!player && starting_ && starting_()) {
        if (start_now_)
            start_now_();
        player = ready_player();
        if (!player) {
            pending_.push_back({method, url});
            return;
        }
    }
    if (!player)
        return;
    if (url)
        QMetaObject::invokeMethod(player, method, Qt::QueuedConnection, Q_ARG(QUrl, *url));
    else
        QMetaObject::invokeMethod(player, method, Qt::QueuedConnection);
}

void QueuedPlayerPort::_media_set_source(const QUrl& url)
{
    post("setSource", url);
}

void QueuedPlayerPort::_media_play()
{
    post("play", std::nullopt);
}

void QueuedPlayerPort::_media_stop()
{
    // A stop never brings the player up: before it exists nothing plays. One
    // behind calls still kept waits in line with them.
    if (QObject* player = ready_player())
        QMetaObject::invokeMethod(player, "stop", Qt::QueuedConnection);
    else if (!pending_.empty())
        pending_.push_back({"stop", std::nullopt});
}

void QueuedPlayerPort::deliver_pending()
{
    std::vector<PendingCall> calls;
    calls.swap(pending_);
    if (!ready_player())
        return;
    for (const PendingCall& call : calls)
        post(call.method, call.url);
}

} // namespace brindle
