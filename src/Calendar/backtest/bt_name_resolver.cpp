#include "Calendar/backtest/bt_name_resolver.h"

#include "Calendar/core/live_threads.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/marketdata/market_quotes.h"

namespace brindle {

BtNameResolver::BtNameResolver(BtWatchSource watch, BtQuoteFetch fetch, QObject* parent)
    : QObject(parent), watch_(std::move(watch)), fetch_(std::move(fetch))
{
    if (!fetch_)
        fetch_ = [](const QStringList& keys) { return market_fetch_quotes(keys); };
}

BtNameResolver::~BtNameResolver()
{
    stop();
}

void BtNameResolver::stop()
{
    stopped_ = true;
    // The thread has no parent and deletes itself once it has finished.
    if (worker_)
        worker_->stop();
}

QHash<QString, QString> BtNameResolver::_bt_resolve_names(const QStringList& codes)
{
    if (watch_) {
        try {
            book_.absorb_watch(watch_());
        } catch (const std::exception&) {
            // A broken watch list only ends the watch-list pass.
            _log_exc(QStringLiteral("BtNameResolver._bt_resolve_names"));
        }
    }
    QStringList ask;
    for (const QString& key : BtNameBook::quote_keys(book_.missing(codes)))
        if (!in_flight_.contains(key))
            ask << key;
    if (!ask.isEmpty() && !stopped_) {
        if (!worker_) {
            auto* w = new BtNameLookupWorker(fetch_);
            connect(w, &QThread::finished, w, &QObject::deleteLater);
            connect(w, &BtNameLookupWorker::answered, this,
                    safe_slot(QStringLiteral("BtNameResolver._on_answered"),
                              [this](const QStringList& keys, const QuoteMap& reply) { on_answered(keys, reply); }),
                    Qt::QueuedConnection);
            worker_ = w;
            start_thread(w);
        }
        for (const QString& key : ask)
            in_flight_.insert(key);
        worker_->submit(ask);
    }
    QHash<QString, QString> out;
    for (const QString& code : codes)
        out.insert(code, book_.name(code));
    return out;
}

void BtNameResolver::on_answered(const QStringList& keys, const QuoteMap& reply)
{
    for (const QString& key : keys)
        in_flight_.remove(key);
    if (book_.absorb_quotes(reply) > 0)
        emit names_changed();
    emit lookup_answered();
}

} // namespace brindle

#include "moc_bt_name_resolver.cpp"
