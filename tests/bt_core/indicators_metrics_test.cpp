#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <random>

#include <nlohmann/json.hpp>

#include "bt_core/classic_indicators.h"
#include "bt_core/classic_signals.h"
#include "bt_core/performance_metrics.h"

namespace brindle::bt {
namespace {

using Json = nlohmann::ordered_json;

void expect_series_near(const Series& got, const Series& want, const std::string& what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_FALSE(std::isnan(got[i])) << what << " at " << i;
        const double tolerance = 1e-9 * std::max(1.0, std::fabs(want[i]));
        ASSERT_NEAR(got[i], want[i], tolerance) << what << " at " << i;
    }
}

TEST(SeriesPrimitives, WorkedExamples)
{
    EXPECT_TRUE(_ema({}, 3).empty());
    EXPECT_EQ(_ema({10, 20}, 3), (Series{10, 15.0}));
    EXPECT_EQ(_sma_series({1, 2, 3, 4}, 3), (Series{1.0, 1.5, 2.0, 3.0}));
    EXPECT_EQ(_sma_series({1, 2, 3, 4}, 10), (Series{1.0, 1.5, 2.0, 2.5}));
    EXPECT_EQ(_std_window({1, 2, 3, 4}, 2), (Series{0.0, 0.5, 0.5, 0.5}));
    EXPECT_EQ(_std_window({5, 5, 5}, 3), (Series{0.0, 0.0, 0.0}));
    EXPECT_EQ(_cross_up({1, 2}, {2, 1}), (Signals{0, 1}));
    EXPECT_EQ(_cross_down({2, 1}, {1, 2}), (Signals{0, 1}));
    EXPECT_EQ(_cross_up({1, 1, 2}, {1, 1, 1}), (Signals{0, 0, 1}));
    EXPECT_EQ(_cross_up({0, 1}, {1, 1}), (Signals{0, 0}));
    EXPECT_THROW(_sma_series({1}, 0), std::invalid_argument);
    EXPECT_THROW(_cross_up({1, 2}, {1}), std::out_of_range);
}

TEST(ClassicIndicators, WorkedExamples)
{
    const MacdLines one = macd({10.0});
    EXPECT_EQ(one.dif, Series{0.0});
    const MacdLines two = macd({10.0, 11.0}, 2, 3, 2);
    EXPECT_NEAR(two.dif[1], 1.0 / 6, 1e-12);
    EXPECT_NEAR(two.dea[1], 1.0 / 9, 1e-12);
    EXPECT_NEAR(two.hist[1], 1.0 / 9, 1e-12);
    const KdjLines k = kdj({11}, {12}, {8});
    EXPECT_DOUBLE_EQ(k.k[0], 58.333333333333336);
    EXPECT_DOUBLE_EQ(k.d[0], 52.77777777777778);
    EXPECT_DOUBLE_EQ(k.j[0], 69.44444444444444);
    const KdjLines flat = kdj({1, 2, 3}, {}, {});
    EXPECT_EQ(flat.k, (Series{50, 50, 50}));
    EXPECT_EQ(flat.j, (Series{50, 50, 50}));
    EXPECT_EQ(rsi({1, 2, 3}, 2), (Series{50.0, 50.0, 100.0}));
    EXPECT_EQ(rsi({1, 2, 1, 2}, 2), (Series{50.0, 50.0, 50.0, 75.0}));
    EXPECT_EQ(rsi({1, 2}, 14), (Series{50.0, 50.0}));
    const BollLines b = boll({1, 3}, 2, 2);
    EXPECT_EQ(b.up, (Series{1.0, 4.0}));
    EXPECT_EQ(b.mid, (Series{1.0, 2.0}));
    EXPECT_EQ(b.lo, (Series{1.0, 0.0}));
    EXPECT_EQ(wr({10, 12}, {8, 9}, {9, 12}, 2), (Series{50.0, 0.0}));
    const Series c = cci({3, 6}, {1, 2}, {2, 4}, 2);
    EXPECT_EQ(c[0], 0.0);
    EXPECT_DOUBLE_EQ(c[1], 66.66666666666667);
    const Series bi = bias({10, 20}, 2);
    EXPECT_EQ(bi[0], 0.0);
    EXPECT_DOUBLE_EQ(bi[1], 33.333333333333336);
    EXPECT_EQ(bias({0, 0}, 2), (Series{0, 0}));
    EXPECT_EQ(bbi({7.5}), Series{7.5});
    for (const Series& empty :
         {macd({}).dif, kdj({}, {}, {}).k, rsi({}), boll({}).up, wr({}, {}, {}), cci({}, {}, {}), bias({}), bbi({})})
        EXPECT_TRUE(empty.empty());
}

// Every indicator on fixed series against the formulas written afresh in
// Python (start-up values, population deviation, Wilder smoothing).
TEST(ClassicIndicators, AgreeWithAnIndependentScript)
{
    std::mt19937 gen(3);
    std::normal_distribution<double> step(0.0, 0.02);
    std::vector<Series> closes;
    Series trend, walk, flat(70, 12.5), gap;
    double price = 20.0;
    for (int i = 0; i < 90; ++i) {
        trend.push_back(10.0 + 0.1 * i);
        price *= 1 + step(gen);
        walk.push_back(price);
        gap.push_back(i < 40 ? 10.0 + 0.05 * i : 6.0 + 0.05 * i);
    }
    closes = {trend, walk, flat, gap, {8.8}};
    Json input = Json::array();
    for (const Series& close : closes) {
        Series high, low;
        for (std::size_t i = 0; i < close.size(); ++i) {
            high.push_back(close[i] * (1 + 0.01 * (i % 3)));
            low.push_back(close[i] * (1 - 0.01 * (i % 4)));
        }
        input.push_back(Json{{"close", close}, {"high", high}, {"low", low}});
    }
    const std::string script = R"(
import json, math, sys
def ema(v, n):
    if not v: return []
    k = 2.0 / (n + 1); out = [float(v[0])]
    for x in v[1:]: out.append(out[-1] + k * (x - out[-1]))
    return out
def sma(v, n):
    out = []
    for i in range(len(v)):
        w = v[max(0, i - n + 1):i + 1]; out.append(math.fsum(w) / len(w))
    return out
def std(v, n):
    out = []
    for i in range(len(v)):
        w = v[max(0, i - n + 1):i + 1]; m = math.fsum(w) / len(w)
        out.append(math.sqrt(math.fsum((x - m) ** 2 for x in w) / len(w)))
    return out
def rsi(c, n):
    if len(c) <= n: return [50.0] * len(c)
    ch = [c[i] - c[i - 1] for i in range(1, n + 1)]
    up = sum(x for x in ch if x >= 0) / n; dn = sum(-x for x in ch if x < 0) / n
    out = [50.0] * n
    for i in range(n, len(c)):
        if i > n:
            d = c[i] - c[i - 1]
            up = (up * (n - 1) + max(d, 0.0)) / n; dn = (dn * (n - 1) + max(-d, 0.0)) / n
        out.append(100.0 if dn == 0 else 100.0 - 100.0 / (1 + up / dn))
    return out
def kdj(c, h, l, n=9):
    k = d = 50.0; K, D, J = [], [], []
    for i in range(len(c)):
        lo = max(0, i - n + 1); hh = max(h[lo:i + 1]); ll = min(l[lo:i + 1])
        rsv = 50.0 if hh == ll else (c[i] - ll) / (hh - ll) * 100
        k = k * 2 / 3 + rsv / 3; d = d * 2 / 3 + k / 3
        K.append(k); D.append(d); J.append(3 * k - 2 * d)
    return K, D, J
def wr(h, l, c, n=14):
    out = []
    for i in range(len(c)):
        lo = max(0, i - n + 1); hh = max(h[lo:i + 1]); ll = min(l[lo:i + 1])
        out.append(50.0 if hh == ll else (hh - c[i]) / (hh - ll) * 100)
    return out
def cci(h, l, c, n=14):
    tp = [(h[i] + l[i] + c[i]) / 3.0 for i in range(len(c))]; out = []
    for i in range(len(c)):
        w = tp[max(0, i - n + 1):i + 1]; ma = math.fsum(w) / len(w)
        md = math.fsum(abs(x - ma) for x in w) / len(w)
        out.append((tp[i] - ma) / (0.015 * md) if md else 0.0)
    return out
res = []
for s in json.load(sys.stdin):
    c, h, l = s["close"], s["high"], s["low"]
    dif = [a - b for a, b in zip(ema(c, 12), ema(c, 26))]; dea = ema(dif, 9)
    mid = sma(c, 20); sd = std(c, 20); ma6 = sma(c, 6)
    K, D, J = kdj(c, h, l)
    res.append({"dif": dif, "dea": dea, "hist": [(a - b) * 2 for a, b in zip(dif, dea)],
                "k": K, "d": D, "j": J, "rsi": rsi(c, 14),
                "up": [m + 2 * x for m, x in zip(mid, sd)], "mid": mid, "lo": [m - 2 * x for m, x in zip(mid, sd)],
                "wr": wr(h, l, c), "cci": cci(h, l, c),
                "bias": [(x - m) / m * 100 if m else 0 for x, m in zip(c, ma6)],
                "bbi": [(a + b + cc + d) / 4 for a, b, cc, d in zip(sma(c, 3), sma(c, 6), sma(c, 12), sma(c, 24))]})
print(json.dumps(res))
)";
    QTemporaryDir dir;
    QFile file(dir.filePath("indicators.py"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(script));
    file.close();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {file.fileName()});
    ASSERT_TRUE(python.waitForStarted());
    python.write(QByteArray::fromStdString(input.dump()));
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    const Json expected = Json::parse(python.readAllStandardOutput().toStdString());
    ASSERT_EQ(expected.size(), closes.size());
    for (std::size_t s = 0; s < closes.size(); ++s) {
        const Series close = input[s]["close"].get<Series>();
        const Series high = input[s]["high"].get<Series>();
        const Series low = input[s]["low"].get<Series>();
        const Json& want = expected[s];
        const auto w = [&want](const char* key) { return want[key].get<Series>(); };
        const MacdLines m = macd(close);
        expect_series_near(m.dif, w("dif"), "dif");
        expect_series_near(m.dea, w("dea"), "dea");
        expect_series_near(m.hist, w("hist"), "hist");
        const KdjLines k = kdj(close, high, low);
        expect_series_near(k.k, w("k"), "k");
        expect_series_near(k.d, w("d"), "d");
        expect_series_near(k.j, w("j"), "j");
        expect_series_near(rsi(close), w("rsi"), "rsi");
        const BollLines b = boll(close);
        expect_series_near(b.up, w("up"), "up");
        expect_series_near(b.mid, w("mid"), "mid");
        expect_series_near(b.lo, w("lo"), "lo");
        expect_series_near(wr(high, low, close), w("wr"), "wr");
        expect_series_near(cci(high, low, close), w("cci"), "cci");
        expect_series_near(bias(close), w("bias"), "bias");
        expect_series_near(bbi(close), w("bbi"), "bbi");
    }
}

TEST(PerformanceMetrics, WorkedExamples)
{
    EXPECT_EQ(_cum_return({100, 110, 99}), (std::vector<double>{0.0, 10.0, -1.0}));
    EXPECT_EQ(_cum_return({200, 201, 150.5}), (std::vector<double>{0.0, 0.5, -24.75}));
    EXPECT_TRUE(_cum_return({}).empty());
    EXPECT_TRUE(_cum_return({0, 5}).empty());

    std::vector<double> year(253, 105.0);
    year.front() = 100;
    year.back() = 110;
    EXPECT_EQ(_annualized(year, 252), 10.0);
    std::vector<double> half(127, 105.0);
    half.front() = 100;
    half.back() = 110;
    EXPECT_EQ(_annualized(half, 252), 21.0);
    EXPECT_EQ(_annualized({100, 101}, 252), 1127.4);
    EXPECT_EQ(_annualized({100, 0}, 252), -100.0);
    EXPECT_EQ(_annualized({100, -5}, 252), -100.0);
    EXPECT_EQ(_annualized({100}, 252), 0.0);
    EXPECT_EQ(_annualized({0, 100}, 252), 0.0);
    EXPECT_EQ(_annualized({1, 1000}, 252), 0.0);

    using Drawdowns = std::vector<std::pair<int, double>>;
    EXPECT_EQ(
        _annual_max_drawdown({"20231229", "20231230", "20231231", "20240102", "20240103"}, {100, 120, 90, 80, 88}),
        (Drawdowns{{2023, 25.0}, {2024, 0.0}}));
    EXPECT_EQ(_annual_max_drawdown({"20230101", "20230102", "20230103"}, {100, 95, 99}), (Drawdowns{{2023, 5.0}}));
    EXPECT_EQ(_annual_max_drawdown({"20230101", "20230102"}, {0, -5}), (Drawdowns{{2023, 0.0}}));
    EXPECT_TRUE(_annual_max_drawdown({}, {}).empty());
    EXPECT_THROW(_annual_max_drawdown({"x"}, {1}), std::invalid_argument);

    EXPECT_EQ(_sharpe_ratio({100, 101, 100, 102}), 6.987);
    EXPECT_EQ(_sharpe_ratio({100, 101, 100, 102}, 1), 0.44);
    EXPECT_EQ(_sharpe_ratio({100, 0, 50, 60}), -7.483);
    EXPECT_EQ(_sharpe_ratio({5, 5, 5, 5}), 0.0);
    EXPECT_EQ(_sharpe_ratio({1, 2}), 0.0);
    EXPECT_EQ(_sharpe_ratio({0, 1, 2, 3}), 0.0);
}

} // namespace
} // namespace brindle::bt

namespace brindle::bt {
namespace {

TEST(ClassicSignals, RulesPerType)
{
    Series close;
    for (int i = 0; i < 120; ++i)
        close.push_back(20.0 + 3.0 * std::sin(i / 6.0) + (i > 60 ? -4.0 : 0.0));
    Series high, low;
    for (double c : close) {
        high.push_back(c + 0.3);
        low.push_back(c - 0.3);
    }
    for (const char* name : {"MACD", "KDJ", "RSI", "BOLL", "WR", "CCI", "BIAS", "BBI", "MA金叉", "MA死叉"}) {
        const SignalLists s = compute_indicator(name, close, high, low);
        ASSERT_EQ(s.buy.size(), close.size()) << name;
        EXPECT_EQ(s.buy[0], 0) << name;
        EXPECT_EQ(s.sell[0], 0) << name;
    }
    const SignalLists golden = compute_indicator("MA金叉", close, high, low);
    const SignalLists dead = compute_indicator("MA死叉", close, high, low);
    EXPECT_EQ(golden.buy, dead.sell);
    EXPECT_EQ(golden.sell, dead.buy);
    EXPECT_GT(std::count(golden.buy.begin(), golden.buy.end(), 1), 0);
    const SignalLists macd_signals = compute_indicator("MACD", close, high, low);
    const MacdLines m = macd(close);
    EXPECT_EQ(macd_signals.buy, _cross_up(m.dif, m.dea));

    const SignalLists none = compute_indicator("macd", close, high, low);
    EXPECT_EQ(none.buy, Signals(close.size(), 0));
    EXPECT_TRUE(compute_indicator("RSI", {}, {}, {}).buy.empty());
    EXPECT_EQ(compute_indicator("BIAS", {5}, {5}, {5}).sell, Signals{0});
    EXPECT_THROW(compute_indicator("CCI", close, {}, {}), std::out_of_range);

    // Zone turns: RSI from 25 to 28 buys, from 30 to 30.5 buys (limit
    // included), 29 to 29 does not; the RSI of this walk is checked bar by
    // bar against the rule.
    const Series r = rsi(close, 14);
    const SignalLists rsi_signals = compute_indicator("RSI", close, high, low);
    for (std::size_t i = 1; i < close.size(); ++i) {
        EXPECT_EQ(rsi_signals.buy[i], r[i - 1] <= 30 && r[i] > r[i - 1] ? 1 : 0) << i;
        EXPECT_EQ(rsi_signals.sell[i], r[i - 1] >= 70 && r[i] < r[i - 1] ? 1 : 0) << i;
    }
}

} // namespace
} // namespace brindle::bt
