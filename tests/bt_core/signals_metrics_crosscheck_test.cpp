#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <random>

#include <nlohmann/json.hpp>

#include "bt_core/classic_signals.h"
#include "bt_core/engine_tables.h"
#include "bt_core/performance_metrics.h"
#include "bt_core/signal_templates.h"

namespace brindle::bt {
namespace {

using Json = nlohmann::ordered_json;

// The signal rules, the nine templates of each side and the performance
// figures, written afresh in Python from their definitions.
constexpr const char* kCrossCheckScript = R"(
import json, math, sys

def neumaier(values):
    values = list(values)
    if not values: return 0.0
    t = values[0]; c = 0.0
    for x in values[1:]:
        s = t + x
        c += (t - s) + x if abs(t) >= abs(x) else (x - s) + t
        t = s
    return t + c if c and math.isfinite(c) else t

def ema(v, n):
    if not v: return []
    k = 2.0 / (n + 1); out = [float(v[0])]
    for x in v[1:]: out.append(out[-1] + k * (x - out[-1]))
    return out

def sma(v, n):
    s = 0.0; out = []
    for i, x in enumerate(v):
        s += x
        if i >= n: s -= v[i - n]
        out.append(s / min(i + 1, n))
    return out

def std(v, n):
    out = []
    for i in range(len(v)):
        w = v[max(0, i - n + 1):i + 1]; m = neumaier(w) / len(w)
        out.append(math.sqrt(neumaier((x - m) ** 2 for x in w) / len(w)))
    return out

def rsi(c, n=14):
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

def kdj_k_d(c, h, l, n=9):
    k = d = 50.0; K, D = [], []
    for i in range(len(c)):
        lo = max(0, i - n + 1); hh = max(h[lo:i + 1]); ll = min(l[lo:i + 1])
        rsv = 50.0 if hh == ll else (c[i] - ll) / (hh - ll) * 100
        k = k * 2 / 3 + rsv / 3; d = d * 2 / 3 + k / 3
        K.append(k); D.append(d)
    return K, D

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

def bias(c, n=6):
    m = sma(c, n)
    return [(x - a) / a * 100 if a else 0.0 for x, a in zip(c, m)]

def bbi(c):
    return [(a + b + x + d) / 4 for a, b, x, d in zip(sma(c, 3), sma(c, 6), sma(c, 12), sma(c, 24))]

def macd_dif_dea(c):
    dif = [a - b for a, b in zip(ema(c, 12), ema(c, 26))]
    return dif, ema(dif, 9)

def cross(a, b, up):
    out = [0] * len(a)
    for i in range(1, len(a)):
        if up and a[i - 1] <= b[i - 1] and a[i] > b[i]: out[i] = 1
        if not up and a[i - 1] >= b[i - 1] and a[i] < b[i]: out[i] = 1
    return out

def turn(v, test):
    out = [0] * len(v)
    for i in range(1, len(v)):
        if test(v[i - 1], v[i]): out[i] = 1
    return out

def classic(name, c, h, l):
    n = len(c)
    if name == "MACD":
        dif, dea = macd_dif_dea(c); return cross(dif, dea, True), cross(dif, dea, False)
    if name == "KDJ":
        K, D = kdj_k_d(c, h, l); return cross(K, D, True), cross(K, D, False)
    if name == "RSI":
        r = rsi(c); return turn(r, lambda p, x: p <= 30 and x > p), turn(r, lambda p, x: p >= 70 and x < p)
    if name == "BOLL":
        mid = sma(c, 20); sd = std(c, 20)
        up = [m + 2 * s for m, s in zip(mid, sd)]; lo = [m - 2 * s for m, s in zip(mid, sd)]
        buy = [0] * n; sell = [0] * n
        for i in range(1, n):
            if c[i - 1] <= lo[i - 1] and c[i] > lo[i]: buy[i] = 1
            if c[i - 1] >= up[i - 1] and c[i] < up[i]: sell[i] = 1
        return buy, sell
    if name == "WR":
        w = wr(h, l, c); return turn(w, lambda p, x: p >= 80 and x < p), turn(w, lambda p, x: p <= 20 and x > p)
    if name == "CCI":
        v = cci(h, l, c); return turn(v, lambda p, x: p <= -100 and x > p), turn(v, lambda p, x: p >= 100 and x < p)
    if name == "BIAS":
        b = bias(c); return turn(b, lambda p, x: p <= -5 and x > p), turn(b, lambda p, x: p >= 5 and x < p)
    if name == "BBI":
        b = bbi(c); return cross(c, b, True), cross(c, b, False)
    if name in ("MA金叉", "MA死叉"):
        s, g = sma(c, 5), sma(c, 20)
        golden, dead = cross(s, g, True), cross(s, g, False)
        return (golden, dead) if name == "MA金叉" else (dead, golden)
    return [0] * n, [0] * n

def period(n, d):
    return int(n) if n != 0 and n >= 2 else d

def ma(v, m):
    return sma(v, max(2, int(m)))

def level_series(name, c, h, l, n1, n2):
    if name == "RSI": return rsi(c, period(n1, 14))
    if name == "KDJ": return kdj_k_d(c, h, l)[0]
    if name == "WR": return wr(h, l, c, period(n1, 14))
    if name == "CCI": return cci(h, l, c, period(n1, 14))
    if name == "BIAS": return bias(c, period(n1, 6))
    return bias(c, period(n2, 20))

def pair(name, c, h, l, n1, n2):
    if name == "MACD": return macd_dif_dea(c)
    if name == "KDJ":
        K = kdj_k_d(c, h, l)[0]; return K, ma(K, n2)
    if name in ("BOLL", "BBI"): return ma(c, n1), bbi(c)
    return ma(c, n1), ma(c, n2)

def template(name, tpl, c, h, l, n1, n2, level):
    v = level_series(name, c, h, l, n1, n2)
    L = float(level)
    has = lambda *words: all(w in tpl for w in words)
    if has("上穿", "水平线"): return turn(v, lambda p, x: p <= L and x > L)
    if has("下穿", "水平线"): return turn(v, lambda p, x: p >= L and x < L)
    if any(w in tpl for w in ("触及下轨", "下轨反弹", "超卖回升")): return turn(v, lambda p, x: p <= L and x > p)
    if any(w in tpl for w in ("触及上轨", "上轨回落", "超买回落")): return turn(v, lambda p, x: p >= L and x < p)
    if has("上穿", "长周期"): return cross(*pair(name, c, h, l, n1, n2), True)
    if has("下穿", "长周期"): return cross(*pair(name, c, h, l, n1, n2), False)
    if "金叉" in tpl: return cross(*pair(name, c, h, l, n1, n2), True)
    if "死叉" in tpl: return cross(*pair(name, c, h, l, n1, n2), False)
    return [0] * len(c)

def side(name, tpl, which, c, h, l, n1, n2, level):
    if not tpl or "默认" in tpl: return classic(name, c, h, l)[which]
    return template(name, tpl, c, h, l, n1, n2, level)

def cum_return(e):
    if not e or e[0] == 0: return []
    return [round((x / e[0] - 1) * 100, 3) for x in e]

def annualized(e, ppy):
    if len(e) < 2 or e[0] == 0: return 0.0
    total = e[-1] / e[0] - 1
    if total <= -1: return -100.0
    try:
        return round(((1 + total) ** (ppy / (len(e) - 1)) - 1) * 100, 2)
    except OverflowError:
        return 0.0

def yearly_dd(dates, e):
    years = {}
    for d, x in zip(dates, e): years.setdefault(str(d)[:4], []).append(x)
    out = []
    for y, vals in years.items():
        peak = vals[0]; worst = 0.0
        for x in vals:
            peak = max(peak, x)
            if peak > 0: worst = max(worst, (peak - x) / peak * 100)
        out.append([int(y), round(worst, 2)])
    return out

def sharpe(e, ppy=252):
    if len(e) < 3 or e[0] == 0: return 0.0
    r = [e[i] / e[i - 1] - 1.0 for i in range(1, len(e)) if e[i - 1] != 0]
    if len(r) < 2: return 0.0
    m = neumaier(r) / len(r)
    sd = math.sqrt(neumaier((x - m) ** 2 for x in r) / (len(r) - 1))
    if sd <= 1e-12: return 0.0
    return round((m - 0.0) / sd * math.sqrt(ppy), 3)

data = json.load(sys.stdin)
signals = []
for s in data["series"]:
    c, h, l = s["close"], s["high"], s["low"]
    per = {}
    for name in data["types"]:
        per[name] = {"classic": list(classic(name, c, h, l)), "templates": []}
        for n1, n2, level in data["params"]:
            rows = []
            for buy_tpl, sell_tpl in zip(data["buy_templates"], data["sell_templates"]):
                rows.append([side(name, buy_tpl, 0, c, h, l, n1, n2, level),
                             side(name, sell_tpl, 1, c, h, l, n1, n2, level)])
            per[name]["templates"].append(rows)
    signals.append(per)
metrics = []
for m in data["equities"]:
    e = m["equity"]
    metrics.append({"cum": cum_return(e), "annual": annualized(e, 252), "dd": yearly_dd(m["dates"], e),
                    "sharpe": sharpe(e), "sharpe1": sharpe(e, 1)})
print(json.dumps({"signals": signals, "metrics": metrics}, ensure_ascii=False))
)";

struct CheckSeries {
    Series close, high, low;
};

std::vector<CheckSeries> crosscheck_series()
{
    std::mt19937 gen(41);
    std::normal_distribution<double> step(0.0, 0.03);
    std::vector<CheckSeries> out;
    for (int kind = 0; kind < 5; ++kind) {
        CheckSeries s;
        double price = 20.0;
        const int n = kind == 4 ? 1 : 120;
        for (int i = 0; i < n; ++i) {
            if (kind == 0)
                price = 10.0 + 3 * std::sin(i / 6.0) + 0.02 * i; // swings through every zone
            else if (kind == 1)
                price *= 1 + step(gen);
            else if (kind == 2)
                price = 12.5;
            else
                price = i < 60 ? 10.0 + 0.05 * i : 7.0 + 0.05 * i; // a gap down
            s.close.push_back(price);
            s.high.push_back(price * (1 + 0.01 * (i % 3)));
            s.low.push_back(price * (1 - 0.01 * (i % 4)));
        }
        out.push_back(std::move(s));
    }
    return out;
}

TEST(SignalsAndMetrics, AgreeWithAnIndependentScript)
{
    const std::vector<CheckSeries> series = crosscheck_series();
    const std::vector<std::array<double, 3>> params = {{5, 20, 30}, {7.9, 1.5, -100}, {14, 30, 80}, {1, 10, 0}};
    Json input = Json::object();
    input["types"] = Json::array();
    for (std::string_view t : INDICATOR_TYPES)
        input["types"].push_back(std::string(t));
    input["types"].push_back("macd"); // unlisted: no classic signals
    input["buy_templates"] = Json::array();
    input["sell_templates"] = Json::array();
    for (std::size_t t = 0; t < IND_BUY_TEMPLATES.size(); ++t) {
        input["buy_templates"].push_back(std::string(IND_BUY_TEMPLATES[t]));
        input["sell_templates"].push_back(std::string(IND_SELL_TEMPLATES[t]));
    }
    input["buy_templates"].push_back("随便");
    input["sell_templates"].push_back("");
    input["params"] = params;
    input["series"] = Json::array();
    for (const CheckSeries& s : series)
        input["series"].push_back(Json{{"close", s.close}, {"high", s.high}, {"low", s.low}});

    std::mt19937 gen(7);
    std::normal_distribution<double> move(0.0005, 0.01);
    std::vector<std::pair<std::vector<std::string>, Series>> equities;
    for (int k = 0; k < 4; ++k) {
        std::vector<std::string> dates;
        Series equity;
        double value = 100000.0;
        for (int d = 0; d < 400; ++d) {
            dates.push_back(std::to_string((2023 + d / 250) * 10000 + 101 + (d % 250) / 21 * 100 + d % 21));
            value *= 1 + move(gen) * (k + 1);
            equity.push_back(k == 3 && d % 97 == 5 ? 0.0 : value);
        }
        equities.emplace_back(dates, equity);
    }
    equities.push_back({{"20240102", "20240103"}, {100, 101}});
    equities.push_back({{"20240102", "20240103"}, {1, 1000}});
    equities.push_back({{"20240102", "20240103", "20240104", "20240105"}, {100, 0, 50, 60}});
    equities.push_back({{"20240102", "20240103", "20240104"}, {5, 5, 5}});
    input["equities"] = Json::array();
    for (const auto& [dates, equity] : equities)
        input["equities"].push_back(Json{{"dates", dates}, {"equity", equity}});

    QTemporaryDir dir;
    QFile file(dir.filePath("crosscheck.py"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kCrossCheckScript);
    file.close();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {file.fileName()});
    ASSERT_TRUE(python.waitForStarted());
    python.write(QByteArray::fromStdString(input.dump()));
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(120000));
    const Json expected = Json::parse(python.readAllStandardOutput().toStdString());

    int fired = 0;
    for (std::size_t s = 0; s < series.size(); ++s) {
        const CheckSeries& in = series[s];
        for (const Json& type : input["types"]) {
            const std::string name = type.get<std::string>();
            const Json& want = expected["signals"][s][name];
            const SignalLists classic = compute_indicator(name, in.close, in.high, in.low);
            EXPECT_EQ(Json(classic.buy), want["classic"][0]) << name << " series " << s;
            EXPECT_EQ(Json(classic.sell), want["classic"][1]) << name << " series " << s;
            for (std::size_t p = 0; p < params.size(); ++p)
                for (std::size_t t = 0; t < input["buy_templates"].size(); ++t) {
                    const std::string buy_tpl = input["buy_templates"][t];
                    const std::string sell_tpl = input["sell_templates"][t];
                    const SignalLists got = indicator_signals_cond(name, in.close, in.high, in.low, buy_tpl, sell_tpl,
                                                                   params[p][0], params[p][1], params[p][2]);
                    const Json& rows = want["templates"][p][t];
                    EXPECT_EQ(Json(got.buy), rows[0]) << name << " " << buy_tpl << " params " << p << " series " << s;
                    EXPECT_EQ(Json(got.sell), rows[1]) << name << " " << sell_tpl << " params " << p << " series " << s;
                    for (int x : got.buy)
                        fired += x;
                }
        }
    }
    EXPECT_GT(fired, 1000) << "the series reach the zones and crossings the rules test";

    for (std::size_t m = 0; m < equities.size(); ++m) {
        const auto& [dates, equity] = equities[m];
        const Json& want = expected["metrics"][m];
        EXPECT_EQ(Json(_cum_return(equity)), want["cum"]) << m;
        EXPECT_EQ(_annualized(equity, 252), want["annual"].get<double>()) << m;
        EXPECT_EQ(Json(_annual_max_drawdown(dates, equity)), want["dd"]) << m;
        EXPECT_EQ(_sharpe_ratio(equity), want["sharpe"].get<double>()) << m;
        EXPECT_EQ(_sharpe_ratio(equity, 1), want["sharpe1"].get<double>()) << m;
    }
}

} // namespace
} // namespace brindle::bt
