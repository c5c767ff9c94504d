#include "Calendar/backtest/bt_minute_worker.h"

#include "bt_core/tickvault_client.h"

namespace brindle {

namespace bt_minute_worker {

std::unique_ptr<bt::BarClient> standard_client(const std::optional<std::string>& host, std::optional<int> port)
{
    return std::make_unique<bt::TickvaultClient>(host, port);
}

} // namespace bt_minute_worker

BtMinuteWorker::BtMinuteWorker(const QString& code, const QString& date8, const QString& freq, QObject* parent,
                               const QString& base_host, std::optional<int> base_port, const QString& source_tag,
                               ClientFactory factory)
    : GuardedThread(parent), code_(code), date8_(date8), freq_(freq.isEmpty() ? QStringLiteral("1m") : freq),
      base_host_(base_host), base_port_(base_port), source_tag_(source_tag),
      factory_(factory ? std::move(factory) : ClientFactory(bt_minute_worker::standard_client))
{
    static const int registered = qRegisterMetaType<MinuteFetchResult>();
    (void)registered;
}

void BtMinuteWorker::work()
{
    bt::BarList bars;
    try {
        std::unique_ptr<bt::BarClient> client;
        if (!base_host_.isEmpty()) {
            const int port = base_port_.value_or(0) != 0 ? *base_port_ : 7899;
            client = factory_(base_host_.toStdString(), port);
            if (client && !source_tag_.isEmpty())
                client->set_base(std::nullopt, std::nullopt, source_tag_.toStdString());
        } else {
            client = factory_(std::nullopt, std::nullopt);
        }
        if (client) {
            client->set_online_fallback(false);
            client->set_synthetic_fallback(false);
            // An exit does not wait out a server that does not answer.
            client->set_stop_test([this] { return isInterruptionRequested(); });
            bars = client->get_one(code_.toStdString(), date8_.toStdString(), date8_.toStdString(), freq_.toStdString(),
                                   std::nullopt, std::nullopt, false);
        }
    } catch (...) {
        bars.clear();
    }
    emit done(MinuteFetchResult{code_, date8_, freq_, std::move(bars)});
}

} // namespace brindle

#include "moc_bt_minute_worker.cpp"
