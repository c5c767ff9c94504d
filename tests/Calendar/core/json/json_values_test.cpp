#include "Calendar/core/json_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brindle;

namespace {

struct LooseCase {
    Json value;
    std::optional<long long> expected;
};

// The whole-number reading of stored settings and cloud replies. Magnitudes a
// long long cannot hold have no value instead of a wrapped or undefined one.
TEST(LooseInt, StoredValues)
{
    const long long max = std::numeric_limits<long long>::max();
    const LooseCase cases[] = {
        {Json(42), 42},
        {Json(-7), -7},
        {Json(30.9), 30},
        {Json(-30.9), -30},
        {Json(true), 1},
        {Json(false), 0},
        {Json(" 40 "), 40},
        {Json("30.5"), std::nullopt},
        {Json("4a"), std::nullopt},
        {Json(""), std::nullopt},
        {Json(), std::nullopt},
        {Json::array(), std::nullopt},
        {Json::array({1}), std::nullopt},
        {Json(static_cast<unsigned long long>(max)), max},
        {Json(static_cast<unsigned long long>(max) + 1), std::nullopt},
        {Json(std::numeric_limits<unsigned long long>::max()), std::nullopt},
        {Json(9.2e18), 9200000000000000000LL},
        {Json(9223372036854775808.0), std::nullopt},
        {Json(-9223372036854775808.0), std::numeric_limits<long long>::min()},
        {Json(-1e19), std::nullopt},
        {Json(std::numeric_limits<double>::infinity()), std::nullopt},
        {Json(std::nan("")), std::nullopt},
    };
    for (const LooseCase& c : cases) {
        EXPECT_EQ(loose_int(c.value), c.expected) << c.value.dump();
    }
}

// A setting read as an int: what loose_int reads and an int holds, else the
// fallback (booleans included).
TEST(JsonIntOr, IntSizedSettingsOrTheFallback)
{
    EXPECT_EQ(json_int_or(Json(200.7), 1), 200);
    EXPECT_EQ(json_int_or(Json(" -3 "), 1), -3);
    EXPECT_EQ(json_int_or(Json(true), 9), 9);
    EXPECT_EQ(json_int_or(Json(false), 7), 7);
    EXPECT_EQ(json_int_or(Json("x"), 7), 7);
    EXPECT_EQ(json_int_or(Json(2147483647), 7), 2147483647);
    EXPECT_EQ(json_int_or(Json(2147483648LL), 7), 7);
    EXPECT_EQ(json_int_or(Json(1e12), 7), 7);
    EXPECT_EQ(json_int_or(Json(-1e12), 7), 7);
    EXPECT_EQ(json_int_or(Json(std::numeric_limits<unsigned long long>::max()), 7), 7);
}

} // namespace
