#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Calendar/marketdata/market_minute_bars.h"

namespace brindle {
namespace {

using Json = nlohmann::ordered_json;

struct ChainCall {
    std::string code6, start, end, freq, fq;
};

class MarketMinuteBarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_minute_bars_chain([this](const std::string& code6, const std::string& start, const std::string& end,
                                     const std::string& freq, const std::string& fq) {
            calls_.push_back({code6, start, end, freq, fq});
            if (fail_)
                throw std::runtime_error("engine failed");
            return rows_;
        });
    }
    void TearDown() override { set_minute_bars_chain({}); }

    std::vector<ChainCall> calls_;
    std::vector<Json> rows_;
    bool fail_ = false;
};

TEST_F(MarketMinuteBarsTest, AsksTheChainForOneDayAndKeepsThatDay)
{
    rows_ = {Json{{"date", 202501021500}, {"close", 1.0}}, Json{{"date", 202501030931}, {"close", 2.0}},
             Json{{"close", 3.0}}, Json{{"date", "2025-01-03 09:32"}, {"close", 4.0}},
             Json{{"date", 20250103093300LL}, {"close", 5.0}}};
    const auto bars = market_fetch_minute_bars("sh601398", "2025-01-03", "", "qfq");
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0]["close"], 2.0);
    EXPECT_EQ(bars[1]["close"], 4.0);
    EXPECT_EQ(bars[2]["close"], 5.0);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].code6, "601398");
    EXPECT_EQ(calls_[0].start, "20250103");
    EXPECT_EQ(calls_[0].end, "20250103");
    EXPECT_EQ(calls_[0].freq, "1m");

    market_fetch_minute_bars("1.600519", "20250103", "5m");
    EXPECT_EQ(calls_.back().code6, "600519");
    EXPECT_EQ(calls_.back().fq, "qfq");
}

TEST_F(MarketMinuteBarsTest, EmptyWithoutUsableArgumentsEngineOrBars)
{
    EXPECT_TRUE(market_fetch_minute_bars("60139", "20250103").empty());
    EXPECT_TRUE(market_fetch_minute_bars("601398", "2025013").empty());
    EXPECT_TRUE(calls_.empty()) << "no request for unusable arguments";
    fail_ = true;
    EXPECT_TRUE(market_fetch_minute_bars("601398", "20250103").empty());
    set_minute_bars_chain({});
    EXPECT_TRUE(market_fetch_minute_bars("601398", "20250103").empty()) << "engine absent";
}

} // namespace
} // namespace brindle
