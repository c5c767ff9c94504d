#pragma once
// Display names of the backtest's stock codes for the result views, on the
// GUI thread. resolve() answers at once from the watch list and the name
// cache; the codes still missing go to the lookup worker in one batch, and
// `names_changed` tells the views to relabel once a reply has added names.
// A code asked for and not found stays uncached: the next resolve() asks
// again, but never while a request for it is still out.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <vector>

#include "Calendar/backtest/bt_name_book.h"
#include "Calendar/backtest/bt_name_lookup_worker.h"

namespace brindle {

using BtWatchSource = std::function<std::vector<WatchItem>()>;

class BtNameResolver : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BtNameResolver)
public:
    // Empty functions: no watch list; the market layer's market_fetch_quotes.
    explicit BtNameResolver(BtWatchSource watch = {}, BtQuoteFetch fetch = {}, QObject* parent = nullptr);
    ~BtNameResolver() override;

    // code text -> name (empty when not known yet) for every code given.
    QHash<QString, QString> _bt_resolve_names(const QStringList& codes);

    // The cached name, or an empty text; asks nobody.
    QString cached_name(const QString& code) const { return book_.name(code); }

    // Ends the lookup thread after its running request (shutdown).
    void stop();

signals:
    void names_changed();
    // Every reply, with or without names (after names_changed when it had some).
    void lookup_answered();

private:
    void on_answered(const QStringList& keys, const QuoteMap& reply);

    BtWatchSource watch_;
    BtQuoteFetch fetch_;
    BtNameBook book_;
    QSet<QString> in_flight_; // quote keys asked for and not answered yet
    QPointer<BtNameLookupWorker> worker_;
    bool stopped_ = false;
};

} // namespace brindle
