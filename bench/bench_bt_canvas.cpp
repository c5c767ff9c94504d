// One paint of the backtest K-line canvas - 300 candles, buy and sell marks
// on every fifth bar, a moving-average overlay, the MACD band and the
// crosshair with its panel - against painting 300 plain rectangles on a
// widget of the same size, both rendered into the same kind of pixmap in
// the same run. The canvas repaints on every mouse move, so this is the
// cost of one hover step. Prints both figures and the ratio.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Calendar/backtest/bt_canvas_gallery.h"
#include "seconds_reporter.h"

namespace {

using namespace brindle;

constexpr QSize kCanvasSize(1200, 700);
constexpr int kCandles = 300;

class PlainRectangles : public QWidget {
    Q_DISABLE_COPY_MOVE(PlainRectangles)
public:
    PlainRectangles() = default;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        const double w = (width() - 52) / static_cast<double>(kCandles);
        for (int i = 0; i < kCandles; ++i) {
            const QColor c = i % 2 ? QColor(0xe5, 0x39, 0x35) : QColor(0x2e, 0x7d, 0x32);
            p.setPen(c);
            p.setBrush(c);
            p.drawRect(40 + static_cast<int>(i * w), 100 + (i * 37) % 300, std::max(2, static_cast<int>(w * 0.6)),
                       20 + (i * 13) % 80);
        }
    }
};

BtCanvas* canvas = nullptr;
PlainRectangles* reference = nullptr;

void BM_Reference_300PlainRectangles(benchmark::State& state)
{
    QPixmap pm(kCanvasSize);
    for (auto _ : state) {
        reference->render(&pm);
        benchmark::DoNotOptimize(pm.cacheKey());
    }
}
BENCHMARK(BM_Reference_300PlainRectangles)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Canvas_300CandlesMarksMacdCrosshair(benchmark::State& state)
{
    QPixmap pm(kCanvasSize);
    for (auto _ : state) {
        canvas->render(&pm);
        benchmark::DoNotOptimize(pm.cacheKey());
    }
    if (!canvas->last_panel_rect() || !canvas->ind_rect())
        state.SkipWithError("the panel or the band was not drawn");
}
BENCHMARK(BM_Canvas_300CandlesMarksMacdCrosshair)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BtCanvas chart;
    chart.resize(kCanvasSize);
    const bt::BarList bars = gallery::kline_bars(kCandles);
    chart.set_candle_bars(bars, gallery::kline_trades(bars));
    chart.set_ind_data(gallery::kline_macd(bars));
    chart.grab(); // first layout: plot and bodies for the hover below
    gallery::hover_canvas(chart, QPoint(kCanvasSize.width() - 60, 200));
    PlainRectangles plain;
    plain.resize(kCanvasSize);
    canvas = &chart;
    reference = &plain;

    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double paint = reporter.seconds_["BM_Canvas_300CandlesMarksMacdCrosshair"];
    const double plain_paint = reporter.seconds_["BM_Reference_300PlainRectangles"];
    if (paint > 0 && plain_paint > 0)
        std::printf("canvas paint %.3f ms (target under 8 ms), 300 plain rectangles %.3f ms, ratio %.1fx\n",
                    paint * 1000, plain_paint * 1000, paint / plain_paint);
    benchmark::Shutdown();
    return 0;
}
