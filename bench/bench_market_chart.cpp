// The hover chart with 100,000 K-line rows at 1920 x 1080: one drag-pan
// step, one wheel step and one crosshair move, each from the mouse event
// to the new pixmap shown on the canvas, against painting 100,000 plain
// line segments on a pixmap of the same size as the in-run reference; and
// a crosshair move over a whole day's intraday chart.
#include "market/market_kline_painter.h"
#include "market/ui/market_chart_window.h"

#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>
#include <benchmark/benchmark.h>

namespace {

using namespace brindle;

constexpr int kRows = 100000;

struct ChartFixture {
    SparkMap sparks_;
    KlineCache klines_;
    std::unique_ptr<MarketChartWindow> win_;

    ChartFixture()
    {
        KlineRows rows;
        rows.reserve(kRows);
        double c = 10.0;
        for (int i = 0; i < kRows; ++i) {
            const double o = c;
            c = std::max(1.0, c + ((i * 7919) % 21 - 10) * 0.01);
            rows.push_back({QStringLiteral("2024-01-02"), o, c, std::max(o, c) + 0.05, std::min(o, c) - 0.05,
                            1000.0 + (i % 97) * 10});
        }
        klines_["sz000001"] = {std::move(rows), 0.0};
        MarketChartHost host;
        host.owner_geometry = [] { return QRect(0, 0, 2200, 1400); };
        host.screen_area = [] { return std::optional<QRect>(); };
        host.setting_text = [](const char*, const char* fallback) { return QString::fromLatin1(fallback); };
        host.wall_now = [] { return 1.0; };
        host.sparks = &sparks_;
        host.klines = &klines_;
        win_ = std::make_unique<MarketChartWindow>(host);
        win_->show_chart("kline", "sz000001", "平安银行");
        // Canvas 1920 x 1080: 8 px margins, a 30 px head bar and 4 px spacing.
        win_->resize(1920 + 16, 1080 + 16 + 30 + 4);
        win_->show();
        QApplication::processEvents();
        win_->redraw();
    }
    ChartCanvas* canvas() const { return win_->canvas(); }
    void move(int x, int y, Qt::MouseButtons buttons = Qt::NoButton)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), canvas()->mapToGlobal(QPointF(x, y)), Qt::NoButton, buttons,
                      {});
        QCoreApplication::sendEvent(canvas(), &e);
    }
};

ChartFixture* fixture = nullptr;

void BM_Reference_100kLineSegments(benchmark::State& state)
{
    QPixmap pm(1920, 1080);
    for (auto _ : state) {
        pm.fill(Qt::white);
        QPainter p(&pm);
        p.setPen(QColor(QStringLiteral("#333333")));
        for (int i = 0; i < kRows; ++i) {
            const int x = i % 1920;
            p.drawLine(x, (i * 37) % 1080, (x + 13) % 1920, (i * 53) % 1080);
        }
        p.end();
        benchmark::DoNotOptimize(pm.cacheKey());
    }
}
BENCHMARK(BM_Reference_100kLineSegments)->Unit(benchmark::kMillisecond);

// The K-line painter alone on the same rows, window and crosshair: how
// much of a step is painting and how much is showing the pixmap.
void BM_Chart_PaintOnly(benchmark::State& state)
{
    ChartFixture& f = *fixture;
    const KlineRows& rows = f.klines_["sz000001"].first;
    KlineChartInput in{&rows, market_kl_window(kRows, 60, 300, 0), 30, 400, ChartColors{}};
    for (auto _ : state) {
        KlineChartScene scene;
        std::optional<QImage> img = market_paint_kline(in, 1920, 1080, &scene);
        benchmark::DoNotOptimize(img);
    }
}
BENCHMARK(BM_Chart_PaintOnly)->Unit(benchmark::kMillisecond);

void BM_Chart_CrosshairMove(benchmark::State& state)
{
    ChartFixture& f = *fixture;
    int i = 0;
    for (auto _ : state) {
        f.move(300 + (i++ % 600) * 2, 400);
        benchmark::DoNotOptimize(f.canvas()->pixmap().cacheKey());
    }
    if (f.canvas()->size() != QSize(1920, 1080))
        state.SkipWithError("canvas is not 1920 x 1080");
}
BENCHMARK(BM_Chart_CrosshairMove)->Unit(benchmark::kMillisecond);

void BM_Chart_DragPanStep(benchmark::State& state)
{
    ChartFixture& f = *fixture;
    const double slot = static_cast<double>(f.win_->kl_layout()->chartW) / f.win_->kl_layout()->n;
    const int x0 = 900;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x0, 400), f.canvas()->mapToGlobal(QPointF(x0, 400)),
                      Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(f.canvas(), &press);
    int step = 0;
    for (auto _ : state) {
        // Each move shifts the view by two more bars from the press, back and forth.
        step = (step + 1) % 200;
        f.move(x0 + static_cast<int>((step < 100 ? step : 200 - step) * 2 * slot), 400, Qt::LeftButton);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x0, 400), f.canvas()->mapToGlobal(QPointF(x0, 400)),
                        Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(f.canvas(), &release);
}
BENCHMARK(BM_Chart_DragPanStep)->Unit(benchmark::kMillisecond);

void BM_Chart_WheelStep(benchmark::State& state)
{
    ChartFixture& f = *fixture;
    int i = 0;
    for (auto _ : state) {
        // Up to 300 bars and back down, one step of ten per event.
        const bool up = (i++ / 29) % 2 == 0;
        QWheelEvent e(QPointF(900, 400), f.canvas()->mapToGlobal(QPointF(900, 400)), {}, QPoint(0, up ? 120 : -120),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f.canvas(), &e);
    }
}
BENCHMARK(BM_Chart_WheelStep)->Unit(benchmark::kMillisecond);

// The intraday chart of a whole day at the same size: a crosshair move
// draws only the crosshair over the kept chart.
void BM_Minute_CrosshairMove(benchmark::State& state)
{
    ChartFixture& f = *fixture;
    std::vector<IntradayPoint> pts;
    double vol = 0;
    for (int m = 9 * 60 + 30, i = 0; m <= 15 * 60; ++m) {
        if (m > 11 * 60 + 30 && m < 13 * 60)
            continue;
        const double price = 10.0 + 0.2 * std::sin(i++ / 25.0);
        vol += 1000 + (i % 13) * 50;
        pts.push_back({QString::asprintf("%02d%02d", m / 60, m % 60), price, vol, vol * 100 * price});
    }
    f.win_->show_chart("minute", "sz000001", "平安银行", SparkEntry{10.0, std::move(pts), 1.0});
    f.win_->resize(1920 + 16, 1080 + 16);
    QApplication::processEvents();
    f.win_->redraw();
    int i = 0;
    for (auto _ : state) {
        f.move(300 + (i++ % 600) * 2, 400);
        benchmark::DoNotOptimize(f.canvas()->pixmap().cacheKey());
    }
    if (f.win_->cross_idx() < 0)
        state.SkipWithError("no crosshair");
    if (f.canvas()->size() != QSize(1920, 1080))
        state.SkipWithError("canvas is not 1920 x 1080");
}
BENCHMARK(BM_Minute_CrosshairMove)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ChartFixture f;
    fixture = &f;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}
