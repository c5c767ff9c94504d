// Every chart kind on a real X display: the test starts itself again under
// xvfb-run, where the child shows the gallery window, hovers each canvas and
// saves a screenshot of the screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "Calendar/backtest/bt_canvas_gallery.h"
#include "support/required_tool.h"

namespace brindle {
namespace {

constexpr const char* kCanvasShotVariable = "BRINDLE_BT_CANVAS_SCREENSHOT";

// Pixels of a colour within `tolerance` per channel inside `area`.
int count_colour(const QImage& img, const QRect& area, const QColor& colour, int tolerance = 12)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance
                && std::abs(c.blue() - colour.blue()) <= tolerance;
        }
    return n;
}

TEST(BtCanvasOnDisplay, ChildShowsEveryChartKind)
{
    const QString shot = qEnvironmentVariable(kCanvasShotVariable);
    if (shot.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs inside the xvfb child only";
    gallery::Gallery g = gallery::build_gallery();
    std::unique_ptr<QWidget> owner(g.window);
    g.window->move(0, 0);
    g.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.window));
    gallery::hover_everything(g);
    auto area_of = [&](BtCanvas* c) {
        return QRect(c->mapTo(g.window, QPoint(0, 0)) + g.window->geometry().topLeft(), c->size());
    };
    // The display server shows each chart once it has its paint: wait for the
    // first chart's line and the hovered candle panel of the last one.
    QImage screen;
    (void)QTest::qWaitFor(
        [&] {
            screen = g.window->screen()->grabWindow(0).toImage();
            return count_colour(screen, area_of(g.equity), QColor("#1976d2")) > 100
                && g.kline->last_panel_rect().has_value()
                && count_colour(screen, area_of(g.kline), QColor("#2e7d32")) > 200;
        },
        10000);
    ASSERT_TRUE(screen.save(shot));

    // Equity: the blue main line and the yellow cash line.
    EXPECT_GT(count_colour(screen, area_of(g.equity), QColor("#1976d2")), 100);
    EXPECT_GT(count_colour(screen, area_of(g.equity), QColor("#f9a825")), 100);
    // Comparison: red bars and the purple trade-count line.
    EXPECT_GT(count_colour(screen, area_of(g.comparison), QColor("#e53935")), 2000);
    EXPECT_GT(count_colour(screen, area_of(g.comparison), QColor("#6a1b9a"), 30), 50);
    EXPECT_EQ(g.comparison->hover(), 3);
    // Drawdown bars, hovered.
    EXPECT_GT(count_colour(screen, area_of(g.drawdown), QColor("#e53935")), 2000);
    EXPECT_TRUE(g.drawdown->hover().has_value());
    // Candles of both colours, the band and the panel inside the canvas.
    EXPECT_GT(count_colour(screen, area_of(g.kline), QColor("#e53935")), 200);
    EXPECT_GT(count_colour(screen, area_of(g.kline), QColor("#2e7d32")), 200);
    EXPECT_TRUE(g.kline->ind_rect().has_value());
    ASSERT_TRUE(g.kline->hover().has_value());
    ASSERT_TRUE(g.kline->last_panel_rect().has_value());
    EXPECT_TRUE(g.kline->rect().contains(*g.kline->last_panel_rect()));
    EXPECT_TRUE(g.kline->hover_body().has_value());
}

TEST(BtCanvasOnDisplay, UnderXvfb)
{
    if (!qEnvironmentVariableIsEmpty(kCanvasShotVariable))
        GTEST_SKIP() << "this is the child";
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty())
        BRINDLE_SKIP_WITHOUT_TOOL("xvfb-run");
    QTemporaryDir dir;
    const QString shot =
        qEnvironmentVariable("BRINDLE_KEEP_BT_CANVAS_SCREENSHOT", dir.filePath(QStringLiteral("bt_canvas.png")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kCanvasShotVariable), shot);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(xvfb,
                {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x860x24"),
                 QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=BtCanvasOnDisplay.ChildShowsEveryChartKind")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_TRUE(QFile::exists(shot));
}

} // namespace
} // namespace brindle
