#include "market/market_pin_icon.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace brindle;

TEST(MarketPinIcon, SmallSizesArePaintedAt24AndLargerOnesAtTheirSize)
{
    EXPECT_EQ(top_icon_pixmap(Qt::red, 18).size(), QSize(24, 24));
    EXPECT_EQ(top_icon_pixmap(Qt::red).size(), QSize(24, 24));
    EXPECT_EQ(top_icon_pixmap(Qt::red, 48).size(), QSize(48, 48));
    EXPECT_FALSE(create_top_icon(Qt::red, 18).isNull());
}

TEST(MarketPinIcon, BarShaftAndArrowHeadAreStrokedOnATransparentSquare)
{
    // At 48: m = 7.2, the bar at y 7.2, the shaft from y 17.2 down past the
    // edge at x 24, the head from the lower corners up to the centre.
    const QImage img = top_icon_pixmap(QColor(0, 0, 255), 48).toImage().convertToFormat(QImage::Format_ARGB32);
    auto ink = [&](int x, int y) { return qAlpha(img.pixel(x, y)) > 0; };
    EXPECT_TRUE(ink(24, 7)) << "bar";
    EXPECT_FALSE(ink(3, 7)) << "bar ends at the margin";
    EXPECT_FALSE(ink(24, 14)) << "gap between bar and shaft";
    EXPECT_TRUE(ink(24, 20)) << "shaft";
    EXPECT_TRUE(ink(24, 47)) << "shaft runs to the bottom edge";
    EXPECT_TRUE(ink(8, 39)) << "arrow head's left arm";
    EXPECT_FALSE(ink(2, 2));
    EXPECT_EQ(qBlue(img.pixel(24, 20)), 255);
}
