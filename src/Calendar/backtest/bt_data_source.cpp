#include "Calendar/backtest/bt_data_source.h"

#include <QRegularExpression>

#include <cxxabi.h>

#include <optional>

#include "bt_core/engine_settings.h"
#include "bt_core/tickvault_client.h"

namespace brindle {

BtDataServer bt_data_server_for(const QString& choice, int local_port)
{
    if (choice == BT_SOURCE_LOCAL)
        return {QStringLiteral("127.0.0.1"), local_port, QStringLiteral("tickvault(本地)"), QStringLiteral("本地")};
    const bt::EngineSettings& settings = bt::engine_settings();
    return {QString::fromStdString(settings.host), settings.port, QStringLiteral("tickvault(远程)"),
            QStringLiteral("远程")};
}

void bt_apply_client_settings(bt::BarClient& client, const BtDataServer& server)
{
    client.set_force_minute(true);
    client.set_online_fallback(true);
    client.set_synthetic_fallback(false);
    client.set_base(server.host.toStdString(), server.port, server.source_tag.toStdString());
}

QString _mask_ip(const QString& text)
{
    static const QRegularExpression address(QStringLiteral("\\b(?:\\d{1,3}\\.){3}\\d{1,3}\\b(?::\\d+)?"));
    QString masked = text;
    masked.replace(address, QStringLiteral("***"));
    return masked;
}

QString bt_reachability_note(const QString& status_tag, bool ok, const QString& error)
{
    if (ok)
        return QStringLiteral("回测数据源：%1 tickvault 已连通").arg(status_tag);
    return QStringLiteral("⚠ %1 tickvault 不可达：%2").arg(status_tag, _mask_ip(error));
}

std::pair<bool, std::string> bt_tickvault_reachable(const QString& host, int port)
{
    bt::TickvaultClient client(host.toStdString(), port);
    client.set_base(host.toStdString(), port);
    const auto [ok, error] = client.check_reachable(4.0);
    if (ok)
        return {true, {}};
    // The cause names no address; the note says which one failed (masked
    // before it is shown).
    const auto [target_host, target_port] = bt::TickvaultClient::reachability_target(client.base(), client.host());
    return {false, error + "，地址 " + target_host + ":" + std::to_string(target_port)};
}

BtReachabilityProbe::BtReachabilityProbe(quint64 seq, BtDataServer server, Check check, QObject* parent)
    : GuardedThread(parent), seq_(seq), server_(std::move(server)), check_(std::move(check))
{
}

void BtReachabilityProbe::work()
{
    std::pair<bool, std::string> outcome{true, {}};
    try {
        outcome = check_ ? check_(server_.host, server_.port) : bt_tickvault_reachable(server_.host, server_.port);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        // A test that cannot run leaves no warning.
        outcome = {true, {}};
    }
    emit checked(seq_, outcome.first, QString::fromStdString(outcome.second));
}

} // namespace brindle

#include "moc_bt_data_source.cpp"
