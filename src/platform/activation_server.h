#pragma once
// The running copy's local server: every connection, whatever it sends, is a
// request to bring the main window to the front. Sockets are drained and
// closed by their own signals, never by blocking waits, so a client that
// connects and stalls cannot hold up the GUI thread.
#include <QObject>
#include <QString>

#include <vector>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace brindle {

class ActivationServer : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivationServer)
public:
    // Removes a socket left by a crashed run, then listens. Returns null when
    // listening fails (the program then runs without activation).
    static ActivationServer* _setup_activation_server(QObject* parent, const QString& key);

    QString server_name() const;
    int open_client_count() const { return int(clients_.size()); }

    // How long a connected client may stay before it is dropped.
    static constexpr int CLIENT_GRACE_MS = 200;

signals:
    // Once per batch of new connections.
    void activationRequested();

private:
    explicit ActivationServer(QObject* parent);
    void _on_new_connection();
    void _drop_stale_clients();
    void _forget(QLocalSocket* socket);

    struct Client {
        QLocalSocket* socket;
        qint64 accepted_ms;
    };
    QLocalServer* server_ = nullptr;
    QTimer* reaper_ = nullptr;
    std::vector<Client> clients_;
};

} // namespace brindle
