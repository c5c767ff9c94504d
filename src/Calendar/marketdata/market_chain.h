#pragma once
// An ordered chain of market sources under one time budget: the first
// source that gives a non-empty payload wins. Sources in their cool-down
// are skipped (they still count for the position used in the log), a
// failure or an empty payload counts against the source and cools it for
// 90 s, and fallbacks are written to the fetch log. An error of a step
// never leaves the chain.
//
// Runs on the caller's thread; no lock is held while a step runs. A stop
// flag installed with HttpAbortScope ends the chain before its next step,
// and an aborted request counts against no source. The cause of every
// failure goes to the thread's FetchFailureCauses.
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "Calendar/marketdata/market_source_health.h"
#include "Calendar/marketdata/market_types.h"

namespace brindle {

using MarketTimePoint = std::chrono::steady_clock::time_point;

template <typename Payload> struct MarketAttempt {
    QString source;
    std::function<std::optional<Payload>(MarketTimePoint deadline)> fetch;
};

inline bool market_payload_empty(const QuoteMap& p)
{
    return p.empty();
}
inline bool market_payload_empty(const IntradaySeries& p)
{
    return p.pts.empty();
}
inline bool market_payload_empty(const KlineRows& p)
{
    return p.empty();
}

// The chain's bookkeeping, apart from the payload type.
class MarketChainSteps {
public:
    static MarketTimePoint deadline_after(double budget_seconds);
    // True when the chain must stop before calling the next source.
    static bool out_of_time(MarketTimePoint deadline);
    // `text` goes to the log, `cause` (in the user's words) to the fetch's
    // FetchFailureCauses.
    static void on_error(const QString& kind, const QString& source, int position, const QString& text,
                         const QString& cause);
    // `unreadable`: the source's answer could not be read, not merely empty.
    static void on_empty(const QString& kind, const QString& source, int position, bool unreadable);
    static void on_skipped(const QString& kind, const QString& source);
    static void on_success(const QString& kind, const QString& source, int position);
    // The text of the error in flight; nullopt for an abort of the caller.
    static std::optional<QString> error_text(std::exception_ptr error);
    // The cause of the error in flight, as the user reads it.
    static QString cause_text(std::exception_ptr error);
};

template <typename Payload>
std::optional<Payload> _market_chain(const QString& kind, const std::vector<MarketAttempt<Payload>>& attempts,
                                     double budget)
{
    const MarketTimePoint deadline = MarketChainSteps::deadline_after(budget);
    for (int position = 0; position < static_cast<int>(attempts.size()); ++position) {
        const MarketAttempt<Payload>& attempt = attempts[static_cast<size_t>(position)];
        if (!_market_src_ready(kind, attempt.source)) {
            MarketChainSteps::on_skipped(kind, attempt.source);
            continue;
        }
        if (MarketChainSteps::out_of_time(deadline))
            return std::nullopt;
        std::optional<Payload> payload;
        try {
            payload = attempt.fetch(deadline);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            const std::optional<QString> text = MarketChainSteps::error_text(error);
            if (!text)
                return std::nullopt;
            MarketChainSteps::on_error(kind, attempt.source, position, *text, MarketChainSteps::cause_text(error));
            continue;
        }
        if (!payload || market_payload_empty(*payload)) {
            MarketChainSteps::on_empty(kind, attempt.source, position, !payload);
            continue;
        }
        MarketChainSteps::on_success(kind, attempt.source, position);
        return payload;
    }
    return std::nullopt;
}

} // namespace brindle
