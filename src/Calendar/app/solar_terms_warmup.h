#pragma once
// The dates of the solar terms are worked out from the sun's position, a
// year's worth on first use. The first month shown needs one or two of those
// years: this works them out on another core while the main thread builds
// the window, which then finds them ready (or waits for the rest).
#include "Calendar/app/warmup_thread.h"

#include <QDate>

namespace brindle {

class SolarTermsWarmup : public WarmupThread {
public:
    // Starts on the years the month of `day` shows, its leading and
    // trailing days of the neighbouring months included.
    explicit SolarTermsWarmup(const QDate& day);
};

} // namespace brindle
