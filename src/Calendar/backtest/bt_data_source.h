#pragma once
// The backtest page's two data servers, the fixed fallback policy a run
// fetches with, the masking of addresses in the reachability note, and the
// reachability test itself on a thread of its own (it may wait 4 s).
#include <QString>

#include <functional>
#include <string>
#include <utility>

#include "Calendar/core/guarded_thread.h"

namespace brindle {

namespace bt {
class BarClient;
}

inline const QString BT_SOURCE_REMOTE = QStringLiteral("网络数据");
inline const QString BT_SOURCE_LOCAL = QStringLiteral("本地tickvault数据");

struct BtDataServer {
    QString host;
    int port = 7899;
    QString source_tag; // how the source list names the server
    QString status_tag; // "本地" / "远程" in the status texts
};

// The server of a selector text: BT_SOURCE_LOCAL is 127.0.0.1 at
// `local_port`, anything else the engine's remote host and port.
BtDataServer bt_data_server_for(const QString& choice, int local_port);

// force_minute on, online fallback on, synthetic fallback off, then the
// server's address and tag.
void bt_apply_client_settings(bt::BarClient& client, const BtDataServer& server);

// Every IPv4 address, with a port right after it, replaced by "***".
QString _mask_ip(const QString& text);

// The status text after a reachability test.
QString bt_reachability_note(const QString& status_tag, bool ok, const QString& error);

// A Tickvault client's TCP test of host:port, 4 s at most.
std::pair<bool, std::string> bt_tickvault_reachable(const QString& host, int port);

// One reachability test on its own thread; `checked` carries the test's
// number so the page keeps only its latest.
class BtReachabilityProbe : public GuardedThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BtReachabilityProbe)
public:
    using Check = std::function<std::pair<bool, std::string>(const QString& host, int port)>;
    BtReachabilityProbe(quint64 seq, BtDataServer server, Check check, QObject* parent = nullptr);

signals:
    void checked(quint64 seq, bool ok, const QString& error);

protected:
    void work() override;

private:
    const quint64 seq_;
    const BtDataServer server_;
    const Check check_;
};

} // namespace brindle
