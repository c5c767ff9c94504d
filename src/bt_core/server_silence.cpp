#include "bt_core/server_silence.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace brindle::bt {

ServerSilence::ServerSilence(double bound, std::function<double()> now) : bound_(bound), now_(std::move(now)) { }

void ServerSilence::configure(double bound, std::function<double()> now)
{
    std::lock_guard lock(mutex_);
    bound_ = bound;
    now_ = std::move(now);
    banked_ = 0;
    stretch_start_ = this->now();
}

double ServerSilence::bound() const
{
    std::lock_guard lock(mutex_);
    return bound_;
}

double ServerSilence::now() const
{
    if (now_)
        return now_();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ServerSilence::waited_at(double now) const
{
    return banked_ + (out_ > 0 ? std::max(0.0, now - stretch_start_) : 0.0);
}

void ServerSilence::reset()
{
    std::lock_guard lock(mutex_);
    banked_ = 0;
    stretch_start_ = now();
}

void ServerSilence::request_sent()
{
    std::lock_guard lock(mutex_);
    if (out_++ == 0)
        stretch_start_ = now();
}

void ServerSilence::request_ended(bool usable)
{
    std::lock_guard lock(mutex_);
    const double t = now();
    if (usable) {
        // The others still out wait afresh from this answer.
        banked_ = 0;
        stretch_start_ = t;
    } else if (out_ == 1) {
        banked_ = waited_at(t);
    }
    if (out_ > 0)
        --out_;
}

double ServerSilence::waited() const
{
    std::lock_guard lock(mutex_);
    return waited_at(now());
}

bool ServerSilence::silent() const
{
    std::lock_guard lock(mutex_);
    return waited_at(now()) >= bound_;
}

bool ServerSilence::waiting() const
{
    std::lock_guard lock(mutex_);
    return out_ > 0;
}

} // namespace brindle::bt
