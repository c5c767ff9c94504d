#pragma once
// Fixture charts of every kind the backtest page shows, on four canvases in
// one window: an equity line with cash line, yield axis and legend; the
// strategy comparison bars with the trade-count line; yearly drawdown bars;
// candles with buy and sell marks, a moving-average overlay, a MACD band and
// the crosshair panel near the right edge. Used by the on-display test and
// the gallery tool.
#include <cmath>

#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QMouseEvent>
#include <QWidget>

#include "Calendar/backtest/bt_canvas.h"

namespace brindle::gallery {

struct Gallery {
    QWidget* window = nullptr;
    BtCanvas* equity = nullptr;
    BtCanvas* comparison = nullptr;
    BtCanvas* drawdown = nullptr;
    BtCanvas* kline = nullptr;
};

inline QString day_text(int i)
{
    const QDate d = QDate(2023, 1, 3).addDays(i);
    return d.toString(QStringLiteral("yyyyMMdd"));
}

inline void fill_equity(BtCanvas& canvas, int n = 240)
{
    QStringList dates;
    BtValues equity, cash, yield;
    for (int i = 0; i < n; ++i) {
        dates << day_text(i);
        const double v = 100000.0 * (1.0 + 0.0008 * i + 0.03 * std::sin(i / 11.0));
        equity.push_back(v);
        cash.push_back(40000.0 + 15000.0 * std::cos(i / 17.0));
        yield.push_back((v / 100000.0 - 1.0) * 100.0);
    }
    canvas.set_data(BtChartMode::Line, dates, equity,
                    {.title = QStringLiteral("总收益 +19.20%  年化 +8.10%"), .extra = cash, .right_series = yield});
}

inline void fill_comparison(BtCanvas& canvas)
{
    QStringList labels;
    BtValues annual, trades;
    std::vector<BtBarMeta> meta;
    for (int i = 0; i < 12; ++i) {
        const QString name =
            QStringLiteral("网%1%比%2%").arg(QString::number(1.0 + 0.5 * (i % 4), 'f', 2)).arg(5 * (1 + i / 4));
        const double a = 14.0 - 1.7 * i + 0.4 * std::sin(i);
        const long long t = 40 + (i * 37) % 90;
        labels << name;
        annual.push_back(a);
        trades.push_back(static_cast<double>(t));
        meta.push_back({name, a, t, false});
    }
    canvas.set_data(BtChartMode::Bar, labels, annual,
                    {.title = QStringLiteral("策略对比: 年化收益(%) 与交易次数"), .line2 = trades, .bar_meta = meta});
}

inline void fill_drawdown(BtCanvas& canvas)
{
    QStringList years;
    BtValues dd;
    std::vector<BtBarMeta> meta;
    for (int y = 2019; y <= 2024; ++y) {
        const double v = 4.0 + 3.0 * ((y * 7) % 5);
        years << QString::number(y);
        dd.push_back(v);
        meta.push_back({QString::number(y), v, std::nullopt, true});
    }
    canvas.set_data(BtChartMode::Bar, years, dd,
                    {.title = QStringLiteral("年最大回撤(%)"), .ylabel = QStringLiteral("回撤%"), .bar_meta = meta});
}

inline bt::BarList kline_bars(int n)
{
    bt::BarList bars;
    double close = 10.0;
    for (int i = 0; i < n; ++i) {
        bt::BarRecord b;
        b.date = day_text(i).toLongLong();
        const double open = close;
        close = open * (1.0 + 0.02 * std::sin(i * 1.7) + 0.004 * std::cos(i / 9.0));
        b.open = open;
        b.close = close;
        b.high = std::max(open, close) * 1.012;
        b.low = std::min(open, close) * 0.988;
        b.pre_close = open;
        b.volume = 100000.0 + 1000.0 * i;
        bars.push_back(b);
    }
    return bars;
}

// Buys and sells on every fifth bar, two buys at one price on every tenth.
inline std::vector<BtTradeRow> kline_trades(const bt::BarList& bars)
{
    std::vector<BtTradeRow> trades;
    for (int i = 5; i < static_cast<int>(bars.size()); i += 5) {
        const auto& b = bars[static_cast<std::size_t>(i)];
        const std::string stamp = std::to_string(b.date) + "1030";
        if ((i / 5) % 2 == 1) {
            trades.push_back({static_cast<long long>(i), b.date, std::string("B"), *b.low * 1.005, 1300.0, 3LL, stamp});
            if (i % 10 == 5)
                trades.push_back(
                    {static_cast<long long>(i), b.date, std::string("B"), *b.low * 1.005, 200.0, 4LL, stamp});
        } else {
            trades.push_back(
                {static_cast<long long>(i), b.date, std::string("S"), *b.high * 0.995, 1500.0, 7LL, stamp});
        }
    }
    return trades;
}

inline bt::IndicatorDisplaySeries kline_macd(const bt::BarList& bars)
{
    bt::IndicatorDisplaySeries ind;
    ind.label = "MACD(12,26,9)";
    bt::Series dif, dea, hist, ma;
    double e12 = bars[0].close, e26 = bars[0].close, sig = 0.0, sum = 0.0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double c = bars[i].close;
        e12 += (c - e12) * 2.0 / 13.0;
        e26 += (c - e26) * 2.0 / 27.0;
        const double d = e12 - e26;
        sig += (d - sig) * 2.0 / 10.0;
        dif.push_back(d);
        dea.push_back(sig);
        hist.push_back(2.0 * (d - sig));
        sum += c;
        if (i >= 5)
            sum -= bars[i - 5].close;
        ma.push_back(i >= 4 ? sum / 5.0 : std::nan(""));
    }
    ind.sub = {{"DIF", dif, "#1976d2"}, {"DEA", dea, "#f9a825"}};
    ind.hist = hist;
    ind.refs = {{0.0, "#cccccc", "0"}};
    ind.overlay = {{"MA5", ma, "#6a1b9a"}};
    return ind;
}

inline void fill_kline(BtCanvas& canvas, int n = 300)
{
    const bt::BarList bars = kline_bars(n);
    canvas.set_stock_code(QStringLiteral("600000"));
    canvas.set_stock_name(QStringLiteral("浦发银行"));
    canvas.set_gran(QStringLiteral("1d"));
    canvas.set_candle_bars(bars, kline_trades(bars), QStringLiteral("浦发银行(600000)  K线买卖点 (△红买 ▽绿卖)"));
    canvas.set_ind_data(kline_macd(bars));
}

inline void hover_canvas(BtCanvas& canvas, QPoint at)
{
    QMouseEvent e(QEvent::MouseMove, at, canvas.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &e);
}

inline Gallery build_gallery()
{
    Gallery g;
    g.window = new QWidget;
    g.window->setWindowTitle(QStringLiteral("回测图表"));
    auto* grid = new QGridLayout(g.window);
    g.equity = new BtCanvas;
    g.comparison = new BtCanvas;
    g.drawdown = new BtCanvas;
    g.kline = new BtCanvas;
    grid->addWidget(g.equity, 0, 0);
    grid->addWidget(g.comparison, 0, 1);
    grid->addWidget(g.drawdown, 1, 0);
    grid->addWidget(g.kline, 1, 1);
    fill_equity(*g.equity);
    fill_comparison(*g.comparison);
    fill_drawdown(*g.drawdown);
    fill_kline(*g.kline);
    g.kline->set_view(60, 0);
    g.window->resize(1240, 820);
    return g;
}

// Cursor positions that show every overlay: a point of the equity line, a
// comparison bar, a drawdown bar, and a traded candle near the right edge
// with the cursor over its body.
inline void hover_everything(const Gallery& g)
{
    hover_canvas(*g.equity, QPoint(g.equity->width() / 2, g.equity->height() / 2));
    hover_canvas(*g.comparison, QPoint(40 + (g.comparison->width() - 52) * 3 / 12 + 5, 120));
    hover_canvas(*g.drawdown, QPoint(40 + (g.drawdown->width() - 52) * 2 / 6 + 10, 150));
    g.kline->grab(); // lays out the candle bodies for the hit test
    const auto& bodies = g.kline->body_rects();
    QPoint at(g.kline->width() - 30, 80);
    for (auto it = bodies.rbegin(); it != bodies.rend(); ++it) {
        if (g.kline->buy_trades().count(it->first) || g.kline->sell_trades().count(it->first)) {
            at = QPoint(static_cast<int>((it->second.x0 + it->second.x1) / 2), (it->second.y0 + it->second.y1) / 2);
            break;
        }
    }
    hover_canvas(*g.kline, at);
}

} // namespace brindle::gallery
