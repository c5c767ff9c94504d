#pragma once
// Health of every market source per kind of data ("quote", "minute",
// "kline"): counters for diagnostics and a 90 s cool-down after a failure
// or an empty answer, during which the chains skip the source.
//
// Process-wide and safe on many threads: each operation holds its map's
// mutex for that one map step only. None of them throws.
#include <QString>

#include <map>
#include <optional>

namespace brindle {

struct SourceStat {
    int ok = 0;
    int fail = 0;
    QString last; // text of the latest failure, at most 160 characters

    bool operator==(const SourceStat&) const = default;
};

using SourceReport = std::map<QString, std::map<QString, SourceStat>>;

inline constexpr double _MARKET_COOL_SEC = 90.0;

bool _market_src_ready(const QString& kind, const QString& src);
void _market_src_failed(const QString& kind, const QString& src, const std::optional<QString>& err = std::nullopt);
void _market_src_ok(const QString& kind, const QString& src);
// Counters only; `last` changes only when `err` is given.
void _market_note_src(const QString& kind, const QString& src, bool ok,
                      const std::optional<QString>& err = std::nullopt);
// A copy of every counter: the kinds "quote", "minute" and "kline" are
// always there.
SourceReport market_source_report();

// Back to the state at start (tests).
void market_source_health_reset();

} // namespace brindle
