#pragma once
// Fetches one stock's bars of one trading day at one period ("1m", "5m",
// "30m") from the Tickvault server, on its own thread, through a client of
// its own with both fallbacks off: only real server bars, never online or
// synthetic ones. Runs once, always ends with one `done` (an empty list when
// nothing came, whatever the reason), has no stop request, and touches no
// widget. Start it with start_thread only.
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "Calendar/core/guarded_thread.h"
#include "bt_core/bar_client.h"

namespace brindle {

// The minute key and the bars that answer it.
struct MinuteFetchResult {
    QString code;
    QString date8;
    QString freq;
    bt::BarList bars;
};

class BtMinuteWorker : public GuardedThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BtMinuteWorker)
public:
    // Makes the client for (host, port); nullopt host means the engine's
    // TICKVAULT_HOST and TICKVAULT_PORT. Tests may give their own.
    using ClientFactory =
        std::function<std::unique_ptr<bt::BarClient>(const std::optional<std::string>& host, std::optional<int> port)>;

    // Empty `freq` asks for "1m"; an empty host uses the engine's server and
    // then ignores `source_tag`; a port of 0 or none means 7899.
    BtMinuteWorker(const QString& code, const QString& date8, const QString& freq = QStringLiteral("1m"),
                   QObject* parent = nullptr, const QString& base_host = {},
                   std::optional<int> base_port = std::nullopt, const QString& source_tag = {},
                   ClientFactory factory = {});

    const QString& code() const { return code_; }
    const QString& date8() const { return date8_; }
    const QString& freq() const { return freq_; }

signals:
    void done(const brindle::MinuteFetchResult& result);

protected:
    void work() override;

private:
    const QString code_;
    const QString date8_;
    const QString freq_;
    const QString base_host_;
    const std::optional<int> base_port_;
    const QString source_tag_;
    const ClientFactory factory_;
};

} // namespace brindle

Q_DECLARE_METATYPE(brindle::MinuteFetchResult)
