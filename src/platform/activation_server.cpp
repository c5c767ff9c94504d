#include "platform/activation_server.h"

#include "platform/single_instance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>

#include <sys/stat.h>

namespace brindle {

namespace {
qint64 monotonic_ms()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
} // namespace

ActivationServer::ActivationServer(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), reaper_(new QTimer(this))
{
    reaper_->setSingleShot(true);
    connect(reaper_, &QTimer::timeout, this, &ActivationServer::_drop_stale_clients);
}

ActivationServer* ActivationServer::_setup_activation_server(QObject* parent, const QString& key)
{
    const QString name = _activation_server_name(key);
    QLocalServer::removeServer(name); // only the lock holder gets here
    auto* self = new ActivationServer(parent);
    // Any local user may connect. Asked of QLocalServer as an access option,
    // that makes it build the socket in a temporary folder and move it out;
    // the same mode set on the socket once it listens spares creating and
    // removing that folder, a disk write each where the runtime folder is not
    // in memory. Until then the socket is only more closed.
    if (!self->server_->listen(name)
        || ::chmod(QFile::encodeName(self->server_->fullServerName()).constData(), 0777) != 0) {
        self->server_->close();
        self->deleteLater();
        return nullptr;
    }
    connect(self->server_, &QLocalServer::newConnection, self, &ActivationServer::_on_new_connection);
    return self;
}

QString ActivationServer::server_name() const
{
    return server_->fullServerName();
}

void ActivationServer::_on_new_connection()
{
    bool any = false;
    while (server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        if (!socket)
            continue;
        any = true;
        // What a client sends is never examined; reading only keeps its
        // write from failing before it hangs up.
        connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->readAll(); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { _forget(socket); });
        clients_.push_back({socket, monotonic_ms()});
        socket->readAll();
    }
    if (!reaper_->isActive() && !clients_.empty())
        reaper_->start(CLIENT_GRACE_MS);
    if (any)
        emit activationRequested();
}

void ActivationServer::_forget(QLocalSocket* socket)
{
    auto it = std::find_if(clients_.begin(), clients_.end(), [socket](const Client& c) { return c.socket == socket; });
    if (it == clients_.end())
        return;
    clients_.erase(it);
    socket->deleteLater();
}

void ActivationServer::_drop_stale_clients()
{
    const qint64 now = monotonic_ms();
    std::vector<QLocalSocket*> stale;
    for (const Client& c : clients_)
        if (now - c.accepted_ms >= CLIENT_GRACE_MS)
            stale.push_back(c.socket);
    for (QLocalSocket* socket : stale) {
        socket->abort();
        _forget(socket);
    }
    if (!clients_.empty()) {
        qint64 oldest = clients_.front().accepted_ms;
        for (const Client& c : clients_)
            oldest = std::min(oldest, c.accepted_ms);
        reaper_->start(int(std::max<qint64>(1, oldest + CLIENT_GRACE_MS - now)));
    }
}

} // namespace brindle

#include "moc_activation_server.cpp"
