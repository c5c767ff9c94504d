// The popup window and its chart: header, loading and empty states,
// placement over the owner, the two deferred paints, period picks, the
// hit test, zoom and pan, and the paint's geometry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "Calendar/backtest/bt_minute_popup.h"
#include "Calendar/backtest/minute_chart_painter.h"

namespace brindle {
namespace {

bt::BarList popup_bars(int n, double start = 10.0)
{
    bt::BarList bars;
    for (int i = 0; i < n; ++i) {
        bt::BarRecord b;
        const int minute = 9 * 60 + 31 + i;
        b.date = 202501020000LL + (minute / 60) * 100 + minute % 60;
        b.open = start + 0.01 * i;
        b.close = start + 0.01 * i + 0.005;
        b.high = *b.open + 0.02;
        b.low = *b.open - 0.02;
        bars.push_back(b);
    }
    return bars;
}

PeriodAvail popup_avail(bool m1, bool m5, bool m30)
{
    return {{"1m", m1}, {"5m", m5}, {"30m", m30}};
}

class MinutePopupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
    BtMinutePopup popup_;
};

TEST_F(MinutePopupTest, HeaderShowsNameDayPriceChangeAndButtons)
{
    EXPECT_TRUE(popup_.isWindow());
    EXPECT_TRUE(popup_.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(popup_.windowFlags().testFlag(Qt::FramelessWindowHint));

    bt::BarList bars = popup_bars(3);
    bars.back().close = 10.2;
    popup_.set_candle("平安银行", "sz000001", "20250102", "5m", bars, {}, 10.0, popup_avail(true, true, false));
    EXPECT_EQ(popup_.name_label()->text(), "平安银行  2025-01-02");
    EXPECT_EQ(popup_.price_label()->text(), "10.20");
    EXPECT_EQ(popup_.pct_label()->text(), "+2.00%");
    EXPECT_EQ(popup_.chart().count, 10);
    EXPECT_EQ(popup_.chart().max_count, 10);
    EXPECT_TRUE(popup_.period_button("5m")->isChecked());
    EXPECT_FALSE(popup_.period_button("1m")->isChecked());
    EXPECT_TRUE(popup_.period_button("30m")->isHidden());

    popup_.set_candle("", "sh600519", "2025010", "30m", {}, {}, std::nullopt, popup_avail(false, false, true));
    EXPECT_EQ(popup_.name_label()->text(), "sh600519  2025010");
    EXPECT_EQ(popup_.price_label()->text(), "");
    EXPECT_EQ(popup_.msg(), "该交易日无分钟数据");
    EXPECT_EQ(popup_.canvas()->text(), "该交易日无分钟数据");
    EXPECT_FALSE(popup_.period_button("30m")->isHidden());
    EXPECT_TRUE(popup_.period_button("30m")->isEnabled());
    EXPECT_TRUE(popup_.period_button("30m")->isChecked());
    EXPECT_FALSE(popup_.period_button("1m")->isEnabled());

    // 5m offered: the 30m button stays hidden even when offered too; an
    // empty map keeps the previous one; a period outside the buttons checks none.
    popup_.set_candle("x", "c", "20250102", "15m", bars, {}, 0.0, popup_avail(false, true, true));
    EXPECT_TRUE(popup_.period_button("30m")->isHidden());
    EXPECT_EQ(popup_.pct_label()->text(), "");
    popup_.set_candle("x", "c", "20250102", "", bars, {}, std::nullopt);
    EXPECT_EQ(popup_.freq(), "1m");
    EXPECT_EQ(popup_.avail(), popup_avail(false, true, true));
}

TEST_F(MinutePopupTest, LoadingKeepsHeaderAndViewAndSetCandleResetsTheIndexFlag)
{
    bt::BarList bars = popup_bars(240);
    std::reverse(bars.begin(), bars.end());
    popup_.set_candle("n", "c", "20250102", "1m", bars, {}, 10.0, popup_avail(true, true, false));
    EXPECT_LT(popup_.chart().bars.front().date, popup_.chart().bars.back().date);
    EXPECT_EQ(popup_.chart().count, 240);
    popup_.set_idx_valid(true);
    const QString header = popup_.name_label()->text();
    popup_.loading();
    EXPECT_TRUE(popup_.chart().bars.empty());
    EXPECT_EQ(popup_.canvas()->text(), "分钟数据加载中…");
    EXPECT_EQ(popup_.name_label()->text(), header);
    EXPECT_EQ(popup_.chart().count, 240);
    EXPECT_FALSE(popup_.kl_layout().has_value());
    popup_.set_candle("n", "c", "20250102", "1m", popup_bars(500), {}, 10.0);
    EXPECT_FALSE(popup_.chart().idx_valid);
    EXPECT_EQ(popup_.chart().count, 500);
}

TEST_F(MinutePopupTest, PlacementIsNinetyPercentCentredAndTwoDeferredPaintsFollow)
{
    struct Case {
        QRect owner;
        QRect expected;
    } cases[] = {
        {{0, 0, 1000, 700}, {50, 35, 900, 630}},
        {{100, 100, 401, 301}, {90, 90, 420, 320}},
        {{100, 100, 400, 300}, {90, 90, 420, 320}},
    };
    for (const Case& c : cases) {
        QWidget owner;
        owner.setGeometry(c.owner);
        popup_.show_like_market(&owner);
        EXPECT_EQ(popup_.geometry(), c.expected) << c.owner.width();
    }
    popup_.set_candle("n", "c", "20250102", "1m", popup_bars(30), {}, 10.0, popup_avail(true, true, false));
    const int before = popup_.redraw_count();
    QWidget owner;
    owner.setGeometry(0, 0, 1000, 700);
    popup_.show_like_market(&owner);
    EXPECT_EQ(popup_.redraw_pass(), 1);
    QTRY_COMPARE(popup_.redraw_pass(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(popup_.redraw_count() - before >= 2 && !popup_.redraw_pending(), true, 2000);
    EXPECT_EQ(popup_.redraw_pass(), 2); // and no third pass is armed
    EXPECT_TRUE(popup_.kl_layout().has_value());
    popup_.hide();
}

TEST_F(MinutePopupTest, PicksAndHitTestFollowTheOfferedButtons)
{
    QSignalSpy picks(&popup_, &BtMinutePopup::freqPicked);
    popup_.set_candle("n", "c", "20250102", "1m", popup_bars(30), {}, 10.0, popup_avail(true, true, false));
    QWidget owner;
    owner.setGeometry(0, 0, 1000, 700);
    popup_.show_like_market(&owner);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup_));

    QPushButton* five = popup_.period_button("5m");
    const QPoint last_pixel = five->mapToGlobal(QPoint(five->width() - 1, five->height() - 1));
    EXPECT_EQ(popup_.hit_test(last_pixel), "5m");
    EXPECT_EQ(popup_.hit_test(five->mapToGlobal(QPoint(five->width() + 20, -30))), "");
    QPushButton* thirty = popup_.period_button("30m");
    EXPECT_EQ(popup_.hit_test(thirty->mapToGlobal(QPoint(2, 2))), ""); // hidden

    QTest::mouseClick(five, Qt::LeftButton);
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(picks.at(0).at(0).toString(), "5m");
    popup_.set_candle("n", "c", "20250102", "5m", popup_bars(30), {}, 10.0, popup_avail(false, true, false));
    EXPECT_EQ(popup_.hit_test(popup_.period_button("1m")->mapToGlobal(QPoint(2, 2))), ""); // disabled
    popup_.period_button("1m")->setChecked(true);
    popup_._on_pick("1m");
    EXPECT_FALSE(popup_.period_button("1m")->isChecked());
    EXPECT_EQ(picks.count(), 1);
    popup_.hide();
}

TEST(MinuteChartView, WheelZoomKeepsTheRightEndAndShiftPans)
{
    MinuteChartState s;
    s.bars = popup_bars(48);
    s.count = s.max_count = 48;
    EXPECT_FALSE(minute_view_wheel(s, 120, false));
    const std::pair<int, int> downs[] = {{38, 10}, {28, 20}, {18, 30}, {10, 38}};
    for (const auto& [count, off] : downs) {
        EXPECT_TRUE(minute_view_wheel(s, -120, false));
        EXPECT_EQ(std::make_pair(s.count, s.off), std::make_pair(count, off));
    }
    EXPECT_FALSE(minute_view_wheel(s, 0, false)); // a zero delta is a step down
    EXPECT_TRUE(minute_view_wheel(s, 120, false));
    EXPECT_EQ(std::make_pair(s.count, s.off), std::make_pair(20, 28));
    s.count = 18;
    s.off = 5;
    minute_view_wheel(s, 120, false);
    EXPECT_EQ(std::make_pair(s.count, s.off), std::make_pair(28, 5));
    s.count = 38;
    s.off = 8;
    minute_view_wheel(s, 120, false);
    EXPECT_EQ(std::make_pair(s.count, s.off), std::make_pair(48, 0));

    s.count = 10;
    s.off = 0;
    EXPECT_FALSE(minute_view_wheel(s, -120, true));
    s.off = 32; // 6 below the largest
    EXPECT_TRUE(minute_view_wheel(s, 120, true));
    EXPECT_EQ(s.off, 36);
    EXPECT_TRUE(minute_view_wheel(s, 120, true));
    EXPECT_EQ(s.off, 38);
    EXPECT_FALSE(minute_view_wheel(s, 120, true));
}

TEST(MinuteChartView, DragStepsHalfEvenAndTheCrosshairTakesTheNearestCentre)
{
    MinuteChartState s;
    s.bars = popup_bars(48);
    s.max_count = 48;
    s.count = 10;
    const KlLayout layout{56, 100, 10, 16, 200, 9.0, 11.0, 0}; // slot 10
    const std::pair<int, int> drags[] = {{25, -2}, {35, -4}, {-15, 2}};
    for (const auto& [dx, moved] : drags) {
        s.off = 20;
        minute_view_press(s, true, 300);
        EXPECT_TRUE(minute_view_move(s, layout, 300 + dx, 50));
        EXPECT_EQ(s.off, 20 + moved) << dx;
        minute_view_release(s);
    }
    minute_view_press(s, false, 300);
    EXPECT_FALSE(s.panning);

    const std::pair<int, int> crosses[] = {{56, 0}, {66, 0}, {76, 2}, {71, 1}, {0, 0}, {400, 9}};
    for (const auto& [x, idx] : crosses) {
        EXPECT_TRUE(minute_view_move(s, layout, x, 40));
        EXPECT_EQ(s.cross_idx, idx) << x;
    }
    EXPECT_TRUE(minute_view_leave(s));
    EXPECT_FALSE(minute_view_leave(s));
    EXPECT_FALSE(minute_view_move(s, std::nullopt, 70, 40));
}

TEST(MinuteChartPaint, GeometryRangeAndSizeLimits)
{
    MinuteChartState s;
    bt::BarRecord flat;
    flat.date = 202501020935;
    flat.open = flat.high = flat.low = 10.0;
    flat.close = 10.0;
    s.bars = {flat};
    s.count = s.max_count = 10;
    const auto picture = paint_minute_chart(s, 480, 320);
    ASSERT_TRUE(picture.has_value());
    EXPECT_NEAR(picture->layout.lo, 9.99, 1e-12);
    EXPECT_NEAR(picture->layout.hi, 10.01, 1e-12);
    EXPECT_EQ(picture->layout.n, 1);
    EXPECT_EQ(picture->pixmap.size(), QSize(480, 320));
    // The body of a flat bar is drawn one pixel high in the up colour.
    const QImage image = picture->pixmap.toImage();
    const int x = 56 + 368 / 2;
    const int y = int(16 + 0.5 * 274);
    EXPECT_EQ(image.pixelColor(x, y).name(), "#e53935");

    EXPECT_FALSE(paint_minute_chart(s, 132, 320).has_value());
    EXPECT_TRUE(paint_minute_chart(s, 133, 320).has_value());
    EXPECT_FALSE(paint_minute_chart(s, 480, 66).has_value());
    EXPECT_TRUE(paint_minute_chart(s, 480, 67).has_value());

    s.bars = popup_bars(300);
    s.count = 500;
    s.max_count = 240;
    s.off = 1000;
    const auto clamped = paint_minute_chart(s, 480, 320);
    EXPECT_EQ(clamped->layout.n, 240);
    EXPECT_EQ(clamped->layout.off, 60);
    // A trade price far off widens the range even off the window.
    PopupTrade far;
    far.px = 50.0;
    far.ts = "202501020931";
    s.trades = {far};
    EXPECT_GT(paint_minute_chart(s, 480, 320)->layout.hi, 50.0);
}

TEST(MinuteChartPaint, LabelsAndSharesTexts)
{
    bt::BarRecord b;
    b.date = 202501020935;
    EXPECT_EQ(minute_time_label(b), "09:35");
    b.date = 20250102093500;
    EXPECT_EQ(minute_time_label(b), "09:35");
    b.date = 20250102;
    EXPECT_EQ(minute_time_label(b), "20250102");
    EXPECT_EQ(minute_shares_suffix(1200.0), "  1,200股");
    EXPECT_EQ(minute_shares_suffix(0.0), "");
    EXPECT_EQ(minute_shares_suffix(0.4), "  0股");
    EXPECT_EQ(minute_shares_suffix(std::nullopt), "");
}

} // namespace
} // namespace brindle
