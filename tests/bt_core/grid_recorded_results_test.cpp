// The whole grid record of a few variants on a seeded fixture, held to the
// figures the engine gave when they were first recorded: a change that is
// meant to make the simulation or the record assembly faster must leave every
// trade, snapshot and equity value bit for bit as it was. The fixture walks
// with integer steps of mt19937 (the same on every standard library) and has
// gaps through the grid, limit-up opens, missing days, bars without a high or
// an open, and equal times across codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "bt_core/grid_simulation.h"

namespace brindle::bt {
namespace {

CodeBars recorded_fixture()
{
    std::mt19937 rng(20240607);
    const auto unit = [&rng](int span) { return static_cast<int>(rng() % static_cast<unsigned>(2 * span + 1)) - span; };
    const char* codes[] = {"600519", "000002", "688111", "300059"};
    CodeBars out;
    for (int c = 0; c < 4; ++c) {
        auto bars = std::make_shared<BarList>();
        double price = 6.0 + 7.5 * c;
        for (int d = 0; d < 90; ++d) {
            if (c == 1 && d % 7 == 4)
                continue;
            const std::int64_t day = 20230101 + d / 28 * 100 + d % 28;
            const double pre = price;
            // Now and then a gap at the open, up to a limit-up open.
            const int jump = unit(40);
            if (jump > 36)
                price = pre * 1.1;
            else if (std::abs(jump) > 30)
                price *= 1 + jump * 0.001;
            for (int m = 0; m < 48; ++m) {
                BarRecord b;
                b.date = (day * 10000 + 930 + m / 4 * 5) * 100 + (c == 3 ? 0 : m % 4);
                b.open = price;
                price *= 1 + unit(1000) * 5e-6;
                b.close = price;
                b.high = std::max(*b.open, price) * (1 + (rng() % 7) * 4e-4);
                b.low = std::min(*b.open, price) * (1 - (rng() % 7) * 4e-4);
                if (m == 0)
                    b.pre_close = pre;
                if (c == 2 && m == 17 && d % 9 == 0)
                    b.high.reset();
                if (c == 0 && m == 5 && d % 11 == 0)
                    b.open.reset();
                bars->push_back(b);
            }
        }
        out.emplace_back(codes[c], bars);
    }
    return out;
}

std::uint64_t fnv1a(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char ch : text)
        hash = (hash ^ ch) * 1099511628211ull;
    return hash;
}

struct RecordedRun {
    double grid_w;
    double ratio;
    const char* mode;
    const char* sell_after; // empty: no rebuild
    double fee;
    std::size_t trades;
    std::uint64_t digest;
};

TEST(GridRecordedResults, EveryVariantGivesTheRecordItGaveBefore)
{
    const CodeBars bars = recorded_fixture();
    const GridTimeline timeline(bars);
    const RecordedRun runs[] = {
        {0.4, 0.05, "等比模式", "", 0.001, 5180, 0xa3595854658b1520ull},
        {1.0, 0.1, "等比模式", "init", 0.0003, 539, 0xe479a2b78fb49d0full},
        {0.7, 0.3, "等价模式", "drop", 0.001, 536, 0x5334915a4ff271a2ull},
        {2.5, 0.5, "等价模式", "", 0.0, 161, 0xf190efa2f4213401ull},
        {0.25, 1.0, "等比模式", "drop", 0.002, 75, 0xcc094dfe86f67e07ull},
    };
    for (const RecordedRun& run : runs) {
        GridParams p;
        p.capital = 500000;
        p.init_pos = 0.7;
        p.grid_w = run.grid_w;
        p.ratio = run.ratio;
        p.mode = run.mode;
        p.fee = run.fee;
        if (*run.sell_after)
            p.sell_after = run.sell_after;
        p.rebuild_drop_pct = 1.5;
        const GridStrategy s = _grid_shared_trade(timeline, p);
        const std::string text = grid_strategy_to_json(s).dump();
        EXPECT_EQ(s.combined.size(), run.trades) << run.grid_w << " " << run.mode;
        EXPECT_EQ(fnv1a(text), run.digest) << run.grid_w << " " << run.mode;
    }
}

} // namespace
} // namespace brindle::bt
