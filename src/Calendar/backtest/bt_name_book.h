#pragma once
// Stock codes and their display names for the backtest result views. A
// backtest works with bare six-digit codes; the quote services and the watch
// list name an instrument by its quote key (exchange prefix + code).
//
// BtNameBook is the name cache and its rules, without any network: names
// come from the watch list (read on every lookup) and from quote replies
// handed in by the caller. A cached name is never replaced, and a code whose
// name was not found gets no entry, so it is asked for again next time.
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "Calendar/marketdata/market_types.h"
#include "market/watch_item.h"

namespace brindle {

// The quote key of a code: trimmed, lower-cased, dots removed; a text that
// already starts with sh/sz/bj/hk and a digit is returned as it now stands;
// six digits get "sh" (6, and any other first digit), "sz" (0, 3) or "bj"
// (8, 43); anything else gives a null text.
QString _bt_prefixed(const QString& code);

// "name(code)", or the code alone when the name is empty.
QString _bt_stock_label(const QString& code, const QString& name = QString());

class BtNameBook {
public:
    // Files the watch list's names under their six-digit codes; entries
    // already cached keep their names.
    void absorb_watch(const std::vector<WatchItem>& watch);

    // The codes among `codes` that have no cached name, in order, each once.
    QStringList missing(const QStringList& codes) const;

    // The quote keys of `codes` that have one, in order.
    static QStringList quote_keys(const QStringList& codes);

    // Files the names of a quote reply under the last six characters of each
    // key; returns how many names were added.
    int absorb_quotes(const QuoteMap& reply);

    // The cached name of exactly this text, or an empty text.
    QString name(const QString& code) const { return cache_.value(code); }

    bool contains(const QString& code) const { return cache_.contains(code); }

private:
    // Adds `name` under `code` unless the code is cached already.
    bool add(const QString& code, const QString& name);

    QHash<QString, QString> cache_;
};

} // namespace brindle
