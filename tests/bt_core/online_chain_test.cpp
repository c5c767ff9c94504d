#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "bt_core/engine_clock.h"
#include "bt_core/online_chain.h"

namespace brindle::bt {
namespace {

// Three scripted sources on an engine clock that only moves when told to.
class OnlineChainTest : public ::testing::Test {
protected:
    enum class Answer { bars, empty, fail };

    void SetUp() override
    {
        set_engine_clock([this] { return now_.load(); },
                         [this](double seconds) {
                             std::lock_guard lock(mutex_);
                             pauses_.push_back(seconds);
                             calls_.push_back("pause");
                         });
        reset_source_health();
        OnlineSources sources;
        sources.tencent = source("tencent");
        sources.ths = source("ths");
        sources.eastmoney = source("eastmoney");
        use_online_sources(sources);
    }
    void TearDown() override
    {
        use_online_sources(std::nullopt);
        set_engine_clock({}, {});
        reset_source_health();
    }

    OnlineSource source(const std::string& key)
    {
        return [this, key](const std::string& code, const std::string&, const std::string&, const std::string&,
                           const std::string&) -> BarList {
            Answer answer;
            {
                std::lock_guard lock(mutex_);
                calls_.push_back(key);
                answer = answers_[key];
            }
            if (answer == Answer::fail)
                throw std::runtime_error("source down");
            if (answer == Answer::empty)
                return {};
            BarRecord bar;
            bar.date = 20250102;
            bar.close = 10.0;
            return {bar};
        };
    }
    std::vector<std::string> take_calls()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(calls_, {});
    }

    std::atomic<double> now_{1000.0};
    std::mutex mutex_;
    std::map<std::string, Answer> answers_{
        {"tencent", Answer::empty}, {"ths", Answer::empty}, {"eastmoney", Answer::empty}};
    std::vector<std::string> calls_;
    std::vector<double> pauses_;
};

using Calls = std::vector<std::string>;

TEST_F(OnlineChainTest, FirstSourceWithBarsWins)
{
    answers_["tencent"] = Answer::bars;
    auto [rows, key] = _online_fetch("600519", "20250101", "20250110", "1d", "qfq");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(key, "tencent");
    EXPECT_EQ(take_calls(), Calls{"tencent"});

    answers_["tencent"] = Answer::empty;
    answers_["eastmoney"] = Answer::bars;
    EXPECT_EQ(_online_fetch("600519", "", "", "1d", "").second, "eastmoney");
    EXPECT_EQ(take_calls(), (Calls{"tencent", "ths", "eastmoney"}));
    EXPECT_EQ(_online_fetch("600519", "", "", "1d", "", false).second, std::nullopt);
    EXPECT_EQ(take_calls(), (Calls{"tencent", "ths"})) << "allow_em off skips EastMoney without a retry";
}

TEST_F(OnlineChainTest, FailureSilencesForTwoMinutes)
{
    answers_["tencent"] = Answer::fail;
    answers_["ths"] = Answer::bars;
    EXPECT_EQ(_online_fetch("600519", "", "", "1d", "").second, "ths");
    EXPECT_EQ(take_calls(), (Calls{"tencent", "ths"}));
    EXPECT_FALSE(_src_ok("tencent"));

    now_ = 1100.0;
    EXPECT_EQ(_online_fetch("600519", "", "", "1d", "").second, "ths");
    EXPECT_EQ(take_calls(), Calls{"ths"}) << "skipped, and no retry pass after a success";

    now_ = 1120.0;
    EXPECT_TRUE(_src_ok("tencent")) << "available again at the exact end of the silence";
}

TEST_F(OnlineChainTest, RetryPassOnlyWhenSomethingWasSkipped)
{
    auto [rows, key] = _online_fetch("600519", "", "", "1d", "");
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(key, std::nullopt);
    EXPECT_EQ(take_calls(), (Calls{"tencent", "ths", "eastmoney"})) << "a true no-data answer costs one pass";

    answers_ = {{"tencent", Answer::fail}, {"ths", Answer::fail}, {"eastmoney", Answer::fail}};
    EXPECT_TRUE(_online_fetch("600519", "", "", "1d", "").first.empty());
    EXPECT_EQ(take_calls(), (Calls{"tencent", "ths", "eastmoney"})) << "nothing skipped, no retry";

    now_ = 1010.0;
    answers_["ths"] = Answer::bars;
    EXPECT_EQ(_online_fetch("600519", "", "", "1d", "").second, "ths");
    EXPECT_EQ(take_calls(), (Calls{"pause", "tencent", "ths"}));
    EXPECT_EQ(pauses_, std::vector<double>{0.6});
    EXPECT_TRUE(_src_ok("eastmoney")) << "the retry pass cleared every silence";
    EXPECT_FALSE(_src_ok("tencent")) << "and the repeat failure silenced Tencent again";

    answers_["ths"] = Answer::empty;
    EXPECT_TRUE(_online_fetch("600519", "", "", "1d", "").first.empty());
    EXPECT_EQ(take_calls(), (Calls{"ths", "eastmoney", "pause", "tencent", "ths", "eastmoney"}))
        << "one retry pass, never two";
}

} // namespace
} // namespace brindle::bt
