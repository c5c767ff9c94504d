#include "brindle_cloud/json_values.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using namespace brindle;

namespace {

// The service's numbers: falsy values count as 0, the rest reads as a stored
// whole number does, and a number no long long holds is refused rather than
// wrapped.
TEST(CloudJsonToInt, FalsyZeroOtherwiseWholeNumbers)
{
    for (const Json& zero : {Json(), Json(false), Json(0), Json(""), Json::array(), Json::object()})
        EXPECT_EQ(cloud::json_to_int(zero), 0) << zero.dump();
    EXPECT_EQ(cloud::json_to_int(Json(" 1700000000 ")), 1700000000);
    EXPECT_EQ(cloud::json_to_int(Json(12.9)), 12);
    EXPECT_EQ(cloud::json_to_int(Json(true)), 1);
    EXPECT_EQ(cloud::json_to_int(Json("12.5")), std::nullopt);
    EXPECT_EQ(cloud::json_to_int(Json(std::numeric_limits<unsigned long long>::max())), std::nullopt);
    EXPECT_THROW(cloud::json_to_int_or_throw(Json::array({1})), std::runtime_error);
}

} // namespace
