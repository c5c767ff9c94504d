#include "Calendar/app/solar_terms_warmup.h"

#include "Calendar/core/solar_terms.h"

namespace brindle {
namespace {

// A month's six weeks start at most a week before its first day and end
// within six weeks of it; a span that short holds one change of year at most,
// so its two ends name every year it needs.
void work_out_solar_terms_around(const QDate& first_of_month)
{
    for (const QDate& end : {first_of_month.addDays(-7), first_of_month.addDays(42)})
        get_solar_term(end.year(), end.month(), end.day());
}

} // namespace

SolarTermsWarmup::SolarTermsWarmup(const QDate& day)
    : WarmupThread([first = QDate(day.year(), day.month(), 1)] { work_out_solar_terms_around(first); })
{
}

} // namespace brindle
