// Mouse handling of the canvas, driven with real Qt events: the candle
// under the cursor, bar hover, wheel zoom, drag pan, the dwell on a traded
// body and the click forwarded to the minute popup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <stdexcept>

#include "Calendar/backtest/bt_canvas.h"
#include "Calendar/backtest/bt_minute_popup_port.h"

namespace brindle {
namespace {

bt::BarList rising_bars(int n)
{
    bt::BarList bars;
    for (int i = 0; i < n; ++i) {
        bt::BarRecord b;
        b.date = 20240101 + i;
        const double base = 10.0 + (i % 20) * 0.1;
        b.open = base;
        b.high = base + 0.5;
        b.low = base - 0.5;
        b.close = base + 0.3;
        bars.push_back(b);
    }
    return bars;
}

// A canvas whose plot starts at x 40 and is 600 px wide, painted once.
struct CandleCanvas {
    BtCanvas canvas_;
    explicit CandleCanvas(int n, std::vector<BtTradeRow> trades = {})
    {
        canvas_.resize(652, 400);
        canvas_.set_candle_bars(rising_bars(n), trades);
        canvas_.grab();
    }
};

void move_to(QWidget& w, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent e(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

void press(QWidget& w, QPoint at, Qt::MouseButton button)
{
    QMouseEvent e(QEvent::MouseButtonPress, at, w.mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

void release(QWidget& w, QPoint at, Qt::MouseButton button)
{
    QMouseEvent e(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

void wheel(QWidget& w, int delta)
{
    QWheelEvent e(QPointF(300, 200), QPointF(300, 200), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &e);
}

void leave(QWidget& w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&w, &e);
}

TEST(BtCanvasInteraction, CandleUnderTheCursor)
{
    CandleCanvas c(500);
    ASSERT_EQ(c.canvas_.plot(), QRect(40, 30, 600, 334));
    c.canvas_.set_view(60, 0);
    const std::vector<std::pair<int, std::optional<int>>> cases = {{40, 440},  {49, 440},           {50, 441},
                                                                   {639, 499}, {640, std::nullopt}, {39, std::nullopt}};
    for (auto [x, gi] : cases)
        EXPECT_EQ(c.canvas_._global_idx_at(x), gi) << x;
    // Fewer candles than the window: all of them, 20 px each.
    CandleCanvas few(30);
    few.canvas_.set_view(60, 0);
    EXPECT_EQ(few.canvas_._global_idx_at(40), 0);
    EXPECT_EQ(few.canvas_._global_idx_at(59), 0);
    EXPECT_EQ(few.canvas_._global_idx_at(60), 1);
    EXPECT_EQ(few.canvas_._global_idx_at(639), 29);
    // A move sets hover from the same mapping.
    move_to(c.canvas_, QPoint(50, 100));
    EXPECT_EQ(c.canvas_.hover(), 441);
}

TEST(BtCanvasInteraction, BarHoverTruncatesTowardZero)
{
    BtCanvas canvas;
    canvas.resize(452, 300); // plot 400 px wide from x 40
    std::vector<BtBarMeta> meta(4);
    canvas.set_data(BtChartMode::Bar, {"a", "b", "c", "d"}, {1.0, 2.0, 3.0, 4.0}, {.bar_meta = meta});
    canvas.grab();
    const std::vector<std::pair<int, std::optional<int>>> cases = {
        {40, 0}, {139, 0}, {140, 1}, {439, 3}, {440, std::nullopt}, {0, 0}};
    for (auto [x, bar] : cases) {
        move_to(canvas, QPoint(x, 100));
        EXPECT_EQ(canvas.hover(), bar) << x;
    }
    // Without bar descriptions there is no hover at all.
    canvas.set_data(BtChartMode::Bar, {"a", "b"}, {1.0, 2.0});
    canvas.grab();
    move_to(canvas, QPoint(100, 100));
    EXPECT_FALSE(canvas.hover().has_value());
}

TEST(BtCanvasInteraction, WheelZoomsWithinItsBounds)
{
    struct Case {
        int bars;
        int view_n;
        int delta;
        int expected;
    };
    const std::vector<Case> cases = {{500, 60, 120, 48},    {500, 60, -120, 72}, {500, 12, 120, 10}, {500, 10, 120, 10},
                                     {500, 300, -120, 300}, {50, 48, -120, 50},  {5, 10, -120, 10},  {500, 60, 0, 60}};
    for (const auto& c : cases) {
        CandleCanvas cc(c.bars);
        cc.canvas_.set_view(c.view_n, 0);
        wheel(cc.canvas_, c.delta);
        EXPECT_EQ(cc.canvas_.view_n(), c.expected) << c.bars << " " << c.view_n << " " << c.delta;
    }
    CandleCanvas shrink(500);
    shrink.canvas_.set_view(60, 440);
    wheel(shrink.canvas_, -120); // 72 candles: the offset bound falls to 428
    EXPECT_EQ(shrink.canvas_.view_off(), 428);

    BtCanvas line;
    line.set_data(BtChartMode::Line, {"a", "b"}, {1.0, 2.0});
    line.set_view(60, 0);
    wheel(line, 120);
    EXPECT_EQ(line.view_n(), 60);
}

TEST(BtCanvasInteraction, DragPansByHalfEvenSteps)
{
    const std::vector<std::pair<int, int>> cases = {{25, 2}, {35, 4}, {10000, 440}, {-50, 0}, {14, 1}, {15, 2}};
    for (auto [dx, off] : cases) {
        CandleCanvas c(500);
        c.canvas_.set_view(60, 0);
        press(c.canvas_, QPoint(300, 100), Qt::LeftButton);
        EXPECT_TRUE(c.canvas_.is_panning());
        move_to(c.canvas_, QPoint(300 + dx, 100), Qt::LeftButton);
        EXPECT_EQ(c.canvas_.view_off(), off) << dx;
        release(c.canvas_, QPoint(300 + dx, 100), Qt::LeftButton);
        EXPECT_FALSE(c.canvas_.is_panning());
    }
    // The right button neither starts nor ends a drag.
    CandleCanvas c(500);
    press(c.canvas_, QPoint(300, 100), Qt::RightButton);
    EXPECT_FALSE(c.canvas_.is_panning());
    press(c.canvas_, QPoint(300, 100), Qt::LeftButton);
    release(c.canvas_, QPoint(300, 100), Qt::RightButton);
    EXPECT_TRUE(c.canvas_.is_panning());
    leave(c.canvas_);
    EXPECT_FALSE(c.canvas_.is_panning());
}

// The centre of the painted body of candle gi.
QPoint body_centre(const BtCanvas& canvas, int gi)
{
    for (const auto& [index, r] : canvas.body_rects())
        if (index == gi)
            return QPoint(static_cast<int>((r.x0 + r.x1) / 2), (r.y0 + r.y1) / 2);
    ADD_FAILURE() << "no body for " << gi;
    return {};
}

TEST(BtCanvasInteraction, RestingOnATradedBodyRequestsItsMinutesOnce)
{
    CandleCanvas c(100, {BtTradeRow{95LL, 0LL, std::string("B"), 10.0, 100.0}});
    QSignalSpy requested(&c.canvas_, &BtCanvas::minuteRequested);
    QSignalSpy hidden(&c.canvas_, &BtCanvas::minuteHidden);
    const QPoint body = body_centre(c.canvas_, 95);
    move_to(c.canvas_, body);
    EXPECT_EQ(c.canvas_.hover_body(), 95);
    ASSERT_TRUE(requested.wait(2000));
    EXPECT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.at(0).at(0).toInt(), 95);
    move_to(c.canvas_, body + QPoint(0, 1)); // same body: nothing more
    EXPECT_FALSE(c.canvas_.minute_rest_pending());
    EXPECT_EQ(requested.size(), 1);
    EXPECT_EQ(hidden.size(), 0);
    leave(c.canvas_);
    EXPECT_EQ(hidden.size(), 1);
    EXPECT_FALSE(c.canvas_.hover_body().has_value());

    // An untraded body is no hit and drops a hovered one.
    move_to(c.canvas_, body);
    move_to(c.canvas_, body_centre(c.canvas_, 90));
    EXPECT_EQ(hidden.size(), 2);
    EXPECT_FALSE(c.canvas_.hover_body().has_value());

    // New data drops the hovered body with one minuteHidden.
    move_to(c.canvas_, body);
    c.canvas_.set_data(BtChartMode::Line, {"a", "b"}, {1.0, 2.0});
    EXPECT_EQ(hidden.size(), 3);
    c.canvas_.set_data(BtChartMode::Line, {"a", "b"}, {1.0, 2.0});
    EXPECT_EQ(hidden.size(), 3);
}

TEST(BtCanvasInteraction, NoMinuteRequestWhenMinutesAreNotAllowed)
{
    CandleCanvas c(100, {BtTradeRow{95LL, 0LL, std::string("S"), 10.0, 100.0}});
    c.canvas_.set_allow_minute(false);
    QSignalSpy requested(&c.canvas_, &BtCanvas::minuteRequested);
    QSignalSpy hidden(&c.canvas_, &BtCanvas::minuteHidden);
    move_to(c.canvas_, body_centre(c.canvas_, 95));
    EXPECT_EQ(c.canvas_.hover_body(), 95);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.canvas_.minute_rest_pending(); }, 10000)); // the rest ended
    EXPECT_EQ(requested.size(), 0);
    move_to(c.canvas_, QPoint(45, 40));
    EXPECT_EQ(hidden.size(), 1);
}

class FakePopup : public BtMinutePopupPort {
public:
    bool visible_ = true;
    bool failing_ = false;
    QRect five_minute_button_;
    bool isVisible() const override { return visible_; }
    QString hit_test(const QPoint& global_pos) const override
    {
        if (failing_)
            throw std::runtime_error("popup torn down");
        return five_minute_button_.contains(global_pos) ? QStringLiteral("5m") : QString();
    }
};

TEST(BtCanvasInteraction, AClickOnThePopupsButtonPicksItsPeriodAndStartsNoPan)
{
    CandleCanvas c(500);
    FakePopup popup;
    const QPoint click(300, 100);
    popup.five_minute_button_ = QRect(c.canvas_.mapToGlobal(click) - QPoint(5, 5), QSize(10, 10));
    c.canvas_.set_popup_ref(&popup);
    QSignalSpy picked(&c.canvas_, &BtCanvas::freqPicked);
    press(c.canvas_, click, Qt::LeftButton);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), "5m");
    EXPECT_FALSE(c.canvas_.is_panning());

    press(c.canvas_, click + QPoint(50, 0), Qt::LeftButton); // beside the button
    EXPECT_EQ(picked.size(), 1);
    EXPECT_TRUE(c.canvas_.is_panning());
    release(c.canvas_, click, Qt::LeftButton);

    popup.visible_ = false;
    press(c.canvas_, click, Qt::LeftButton);
    EXPECT_EQ(picked.size(), 1);
    EXPECT_TRUE(c.canvas_.is_panning());
    release(c.canvas_, click, Qt::LeftButton);

    popup.visible_ = true;
    popup.failing_ = true;
    press(c.canvas_, click, Qt::LeftButton);
    EXPECT_EQ(picked.size(), 1);
    EXPECT_TRUE(c.canvas_.is_panning());
}

TEST(BtCanvasInteraction, ADeletedPopupIsNotAsked)
{
    class WidgetPopup : public QWidget, public BtMinutePopupPort {
        Q_DISABLE_COPY_MOVE(WidgetPopup)
    public:
        WidgetPopup() = default;
        bool isVisible() const override { return true; }
        QString hit_test(const QPoint&) const override { return QStringLiteral("1m"); }
    };
    CandleCanvas c(50);
    auto* popup = new WidgetPopup;
    c.canvas_.set_popup_ref(popup);
    QSignalSpy picked(&c.canvas_, &BtCanvas::freqPicked);
    press(c.canvas_, QPoint(100, 100), Qt::LeftButton);
    EXPECT_EQ(picked.size(), 1);
    release(c.canvas_, QPoint(100, 100), Qt::LeftButton);
    delete popup;
    press(c.canvas_, QPoint(100, 100), Qt::LeftButton);
    EXPECT_EQ(picked.size(), 1);
    EXPECT_TRUE(c.canvas_.is_panning());
}

} // namespace
} // namespace brindle
