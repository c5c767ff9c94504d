// A K-line chart of one stock with its trades, wired to the minute-bar popup
// as the backtest page wires it, over the fake Tickvault server in-process.
// Prints where the traded candle of 2025-01-02 lies on the screen, so that
// a driver (xdotool under Xvfb) can rest on it, pick "5分" and hover.
#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

#include "Calendar/backtest/bt_canvas.h"
#include "Calendar/backtest/bt_canvas_minute_source.h"
#include "Calendar/backtest/bt_minute_controller.h"
#include "bt_core/engine_settings.h"
#include "bt_core/tickvault_fake_server.h"

namespace {

using namespace brindle;

// The fake server's close of a session minute of its first day, as the
// engine would have it after a forward adjustment of 0.98.
double showcase_engine_close(int e)
{
    return (20.0 + 0.001 * (e + 1)) * 0.98;
}

bt::BarList showcase_engine_day()
{
    bt::BarList day;
    for (int e = 0; e <= 240; ++e) {
        const int minute = e <= 120 ? 570 + e : 780 + (e - 120);
        bt::BarRecord b;
        b.date = 202501020000LL + minute / 60 * 100 + minute % 60;
        b.close = showcase_engine_close(e);
        b.open = showcase_engine_close(std::max(0, e - 1));
        b.high = std::max(*b.open, b.close) + 0.004;
        b.low = std::min(*b.open, b.close) - 0.004;
        day.push_back(b);
    }
    return day;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    bt::reload_engine([](const char* name) -> std::optional<std::string> {
        return std::string(name) == "TICKVAULT_URL" ? std::optional<std::string>(std::string()) : std::nullopt;
    });
    bt::test::FakeTickvault server;

    QWidget window;
    window.setWindowTitle(QStringLiteral("K线"));
    window.setGeometry(40, 40, 1000, 700);
    auto* layout = new QVBoxLayout(&window);
    auto* canvas = new BtCanvas(&window);
    layout->addWidget(canvas);

    bt::BarList candles;
    double close = 19.2;
    for (std::int64_t d : {20250102, 20250103, 20250106, 20250107, 20250108, 20250109, 20250110, 20250113, 20250114,
                           20250115, 20250116, 20250117}) {
        bt::BarRecord b;
        b.date = d;
        b.open = close;
        close += (d % 3 == 0 ? -0.15 : 0.2);
        b.close = close;
        b.high = std::max(*b.open, close) + 0.3;
        b.low = std::min(*b.open, close) - 0.3;
        candles.push_back(b);
    }
    candles[0].open = 19.4;
    candles[0].close = 19.75;
    candles[0].high = 19.8;
    candles[0].low = 19.55;
    const bt::BarList day = showcase_engine_day();
    std::vector<BtTradeRow> trades;
    for (int e : {5, 12, 13, 60, 61, 150, 200}) {
        const bool buy = e != 60 && e != 150;
        trades.push_back({0LL, std::string("x"), std::string(buy ? "B" : "S"), day[std::size_t(e)].close,
                          buy ? 1200.0 : 500.0, static_cast<long long>(e), std::to_string(day[std::size_t(e)].date)});
    }
    canvas->set_candle_bars(candles, trades, QStringLiteral("sz000001"));
    canvas->set_stock_code(QStringLiteral("000001"));
    canvas->set_stock_name(QStringLiteral("平安银行"));
    canvas->set_gran(QStringLiteral("1m"));
    canvas->set_intraday_map(BtIntradayBars(std::map<QString, bt::BarList>{{QStringLiteral("20250102"), day}}));

    BtCanvasMinuteSource source(canvas);
    BtMinuteController controller(&source, &window);
    controller.set_data_server(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("tickvault(本地)"));
    connect_minute_controller(canvas, &controller);

    window.show();
    QTimer::singleShot(500, [canvas] {
        for (const auto& [gi, r] : canvas->body_rects())
            if (gi == 0) {
                const QPoint at = canvas->mapToGlobal(QPoint(int((r.x0 + r.x1) / 2), (r.y0 + r.y1) / 2));
                std::printf("candle %d %d\n", at.x(), at.y());
                std::fflush(stdout);
            }
    });
    const int rc = QApplication::exec();
    controller.close_minute_popup();
    controller.wait_minute_worker(8000);
    return rc;
}
