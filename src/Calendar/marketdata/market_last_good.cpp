#include "Calendar/marketdata/market_last_good.h"

#include <map>
#include <mutex>
#include <variant>

#include "Calendar/core/crash_log.h"
#include "Calendar/marketdata/market_clock.h"

namespace brindle {

namespace {

using LastGoodPayload = std::variant<IntradaySeries, KlineRows>;

struct LastGoodEntry {
    double stored_at = 0;
    LastGoodPayload payload;
};

std::mutex g_last_good_mutex;
std::map<QString, LastGoodEntry> g_last_good;

void remember_payload(const QString& key, LastGoodPayload payload)
{
    const double now = market_wall_now();
    std::lock_guard lock(g_last_good_mutex);
    g_last_good[key] = LastGoodEntry{now, std::move(payload)};
}

template <typename T> std::optional<T> recall_payload(const QString& key, double ttl)
{
    try {
        const double now = market_wall_now();
        std::lock_guard lock(g_last_good_mutex);
        const auto it = g_last_good.find(key);
        if (it == g_last_good.end() || now - it->second.stored_at > ttl)
            return std::nullopt;
        if (const T* value = std::get_if<T>(&it->second.payload))
            return *value;
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("recall_payload"));
    }
    return std::nullopt;
}

} // namespace

QString market_last_good_key(const QString& kind, const QString& code, const QString& period)
{
    // A unit separator cannot occur in a key or a period.
    QString key = kind + QChar(0x1f) + code;
    if (!period.isNull())
        key += QChar(0x1f) + period;
    return key;
}

void _market_remember(const QString& key, const IntradaySeries& payload)
{
    remember_payload(key, payload);
}

void _market_remember(const QString& key, const KlineRows& payload)
{
    remember_payload(key, payload);
}

std::optional<IntradaySeries> market_recall_series(const QString& key, double ttl)
{
    return recall_payload<IntradaySeries>(key, ttl);
}

std::optional<KlineRows> market_recall_klines(const QString& key, double ttl)
{
    return recall_payload<KlineRows>(key, ttl);
}

void market_last_good_reset()
{
    std::lock_guard lock(g_last_good_mutex);
    g_last_good.clear();
}

} // namespace brindle
