// The solar terms' warm-up works out the years a month shows beside the main
// thread, which reads the same terms meanwhile.
#include "Calendar/app/solar_terms_warmup.h"

#include "Calendar/core/solar_terms.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

// February 2026 shows the end of one year of terms and the start of the
// next. Read while the warm-up works them out, or after, the names are the
// same, and the end of the scope waits for the warm-up.
TEST(SolarTermsWarmup, TheMainThreadReadsTheTermsWhileTheyAreWorkedOut)
{
    const SolarTermsWarmup warmup(QDate(2026, 2, 14));
    EXPECT_EQ(get_solar_term(2026, 1, 20), QStringLiteral("大寒"));
    EXPECT_EQ(get_solar_term(2026, 2, 4), QStringLiteral("立春"));
    EXPECT_EQ(get_solar_term(2026, 2, 5), QString());
}

} // namespace
} // namespace brindle
