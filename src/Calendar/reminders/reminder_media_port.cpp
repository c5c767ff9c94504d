#include "Calendar/reminders/reminder_media_port.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace brindle {

QueuedPlayerPort::QueuedPlayerPort(std::function<QObject*()> player, std::function<QThread*()> thread)
    : player_(std::move(player))
    , thread_(std::move(thread))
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

void QueuedPlayerPort::_media_set_source(const QUrl& url)
{
    if (QObject* player = ready_player())
        QMetaObject::invokeMethod(player, "setSource", Qt::QueuedConnection, Q_ARG(QUrl, url));
}

void QueuedPlayerPort::_media_play()
{
    if (QObject* player = ready_player())
        QMetaObject::invokeMethod(player, "play", Qt::QueuedConnection);
}

void QueuedPlayerPort::_media_stop()
{
    if (QObject* player = ready_player())
        QMetaObject::invokeMethod(player, "stop", Qt::QueuedConnection);
}

} // namespace brindle
