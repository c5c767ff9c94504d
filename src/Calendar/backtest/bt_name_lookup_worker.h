#pragma once
// The thread that asks the quote services for stock names, so that an
// offline machine never holds up the result views. It runs one request at a
// time; keys handed in while a request runs wait and go together in the
// next one. Every request ends in exactly one `answered` (an empty reply
// when the services failed), carrying the keys it asked for.
//
// stop() ends the thread after the running request, which is cut short
// through the market layer's abort flag. Start it with start_thread only,
// and never destroy it while it runs.
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "Calendar/core/guarded_thread.h"
#include "Calendar/marketdata/market_types.h"

namespace brindle {

using BtQuoteFetch = std::function<QuoteMap(const QStringList& keys)>;

class BtNameLookupWorker : public GuardedThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BtNameLookupWorker)
public:
    explicit BtNameLookupWorker(BtQuoteFetch fetch, QObject* parent = nullptr);

    // Adds keys to the waiting request; ignored once stopping.
    void submit(const QStringList& keys);
    void stop();

signals:
    void answered(const QStringList& keys, const brindle::QuoteMap& reply);

protected:
    void work() override;

private:
    const BtQuoteFetch fetch_;
    std::mutex mutex_;
    std::condition_variable cv_;
    QStringList waiting_;
    std::atomic<bool> stopping_{false};
};

} // namespace brindle
