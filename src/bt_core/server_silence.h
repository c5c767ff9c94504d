#pragma once
// How long a data server has kept its client waiting without a usable
// answer: the time during which at least one request to it was out, summed
// since its last usable answer (time with nothing asked does not count, so
// the online sources' turns between two requests are not held against it).
// Each request keeps its own time-out per operation; this bounds the whole
// wait, which a server that accepts and never answers, or one that sends a
// byte now and then, would otherwise stretch without end. Past the bound the
// server counts as silent until its next usable answer or the next run.
//
// Safe from any thread. The clock is seconds from any origin; the default
// is the monotonic clock.
#include <cstddef>
#include <functional>
#include <mutex>

namespace brindle::bt {

// Seconds a run waits on a silent data server before it gives up on it:
// past two attempts of the per-operation time-out, within a wait the user
// sees out.
inline constexpr double kServerSilenceBound = 30.0;

class ServerSilence {
public:
    explicit ServerSilence(double bound = kServerSilenceBound, std::function<double()> now = {});
    ServerSilence(const ServerSilence&) = delete;
    ServerSilence& operator=(const ServerSilence&) = delete;

    // An empty clock restores the monotonic one.
    void configure(double bound, std::function<double()> now);
    double bound() const;

    // A new run: nothing waited. Requests still out stay counted.
    void reset();

    void request_sent();
    // `usable`: the server gave an answer the client could use.
    void request_ended(bool usable);

    // Seconds waited without a usable answer.
    double waited() const;
    bool silent() const;
    // At least one request is out.
    bool waiting() const;

private:
    double now() const;
    double waited_at(double now) const;

    mutable std::mutex mutex_;
    double bound_;
    std::function<double()> now_;
    double banked_ = 0;        // waited in earlier stretches
    double stretch_start_ = 0; // when the current stretch of requests began
    std::size_t out_ = 0;
};

} // namespace brindle::bt
