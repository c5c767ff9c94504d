// One paint of the minute-bar popup's chart - a day of 240 or 500 bars, 20
// trades with their labels, the crosshair and its read-out box - against
// filling a pixmap of the same size with as many plain rectangles, in the
// same run. The popup repaints on every mouse move over its chart, so this
// is the cost of one hover step. Prints both figures and the ratio.
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Calendar/backtest/minute_chart_painter.h"
#include "seconds_reporter.h"

namespace {

using namespace brindle;

// The chart area of a popup over a 1000 x 700 main window.
constexpr int kWidth = 884;
constexpr int kHeight = 576;

MinuteChartState minute_day(int bars)
{
    MinuteChartState s;
    double price = 20.0;
    for (int i = 0; i < bars; ++i) {
        bt::BarRecord b;
        const int minute = 9 * 60 + 31 + i;
        b.date = 202501020000LL + (minute / 60 % 24) * 100 + minute % 60;
        b.open = price;
        price += ((i * 7919) % 13 - 6) * 0.01;
        b.close = price;
        b.high = std::max(*b.open, price) + 0.02;
        b.low = std::min(*b.open, price) - 0.02;
        s.bars.push_back(b);
    }
    for (int k = 0; k < 20; ++k) {
        PopupTrade t;
        t.dirc = k % 2 ? QStringLiteral("S") : QStringLiteral("B");
        const bt::BarRecord& on = s.bars[std::size_t(k * bars / 20)];
        t.px = on.close;
        t.sh = 100.0 * (k + 1);
        t.ts = QString::number(on.date);
        s.trades.push_back(t);
    }
    s.pre = 20.0;
    s.count = s.max_count = bars;
    s.cross_idx = bars / 2;
    s.cross_y = kHeight / 2;
    return s;
}

void plain_rectangles(QPixmap& pm, int count)
{
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = (kWidth - 112) / double(count);
    for (int i = 0; i < count; ++i) {
        const QColor c = i % 2 ? QColor(0xe5, 0x39, 0x35) : QColor(0x2e, 0x7d, 0x32);
        p.setPen(c);
        p.setBrush(c);
        p.drawRect(QRectF(56 + i * w, 60 + (i * 37) % 300, std::max(1.0, w * 0.6), 20 + (i * 13) % 80));
    }
}

void run_plain(benchmark::State& state, int count)
{
    QPixmap pm(kWidth, kHeight);
    for (auto _ : state) {
        plain_rectangles(pm, count);
        benchmark::DoNotOptimize(pm.cacheKey());
    }
}

void run_popup(benchmark::State& state, int count)
{
    const MinuteChartState day = minute_day(count);
    for (auto _ : state) {
        auto picture = paint_minute_chart(day, kWidth, kHeight);
        if (!picture) {
            state.SkipWithError("no picture");
            break;
        }
        benchmark::DoNotOptimize(picture->pixmap.cacheKey());
    }
}

void BM_Reference_240PlainRectangles(benchmark::State& state)
{
    run_plain(state, 240);
}
void BM_Reference_500PlainRectangles(benchmark::State& state)
{
    run_plain(state, 500);
}
void BM_MinutePopup_240Bars20Trades(benchmark::State& state)
{
    run_popup(state, 240);
}
void BM_MinutePopup_500Bars20Trades(benchmark::State& state)
{
    run_popup(state, 500);
}
BENCHMARK(BM_Reference_240PlainRectangles)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MinutePopup_240Bars20Trades)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Reference_500PlainRectangles)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MinutePopup_500Bars20Trades)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* n : {"240", "500"}) {
        const double paint = reporter.seconds_[std::string("BM_MinutePopup_") + n + "Bars20Trades"];
        const double plain = reporter.seconds_[std::string("BM_Reference_") + n + "PlainRectangles"];
        if (paint > 0 && plain > 0)
            std::printf("%s bars: popup paint %.3f ms (target under 8 ms), %s plain rectangles %.3f ms, ratio %.1fx\n",
                        n, paint * 1000, n, plain * 1000, paint / plain);
    }
    benchmark::Shutdown();
    return 0;
}
