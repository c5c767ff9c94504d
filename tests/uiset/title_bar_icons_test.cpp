#include "uiset/title_bar_icons.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

using namespace brindle;

namespace {

int alpha_at(const QImage& img, int x, int y)
{
    return qAlpha(img.pixel(x, y));
}

bool any_opaque(const QImage& img, int x0, int x1, int y)
{
    for (int x = std::max(0, x0); x <= std::min(img.width() - 1, x1); ++x)
        if (alpha_at(img, x, y) > 0)
            return true;
    return false;
}

} // namespace

TEST(LockIconGeometry, WorkedValues)
{
    const LockIconGeometry a = lock_icon_geometry(30, 1.0);
    EXPECT_EQ(a.dev, 30);
    EXPECT_EQ(a.pw, 1);
    EXPECT_DOUBLE_EQ(a.inset, 2.5);
    EXPECT_DOUBLE_EQ(a.box, 25.0);
    EXPECT_DOUBLE_EQ(a.body_l, 6.5);
    EXPECT_DOUBLE_EQ(a.body_t, 14.5);
    EXPECT_DOUBLE_EQ(a.body_r, 23.5);
    EXPECT_DOUBLE_EQ(a.body_b, 27.5);
    EXPECT_DOUBLE_EQ(a.corner, 2.5);
    EXPECT_DOUBLE_EQ(a.beam_top, 9.5);
    EXPECT_DOUBLE_EQ(a.rad, 7.0);
    EXPECT_DOUBLE_EQ(a.beam_l, 8.0);
    EXPECT_DOUBLE_EQ(a.beam_r, 22.0);
    EXPECT_DOUBLE_EQ(a.beam_top - a.rad, 2.5);
    EXPECT_DOUBLE_EQ(a.cy, 20.5);
    EXPECT_DOUBLE_EQ(a.sym, 2.5);

    const LockIconGeometry b = lock_icon_geometry(30, 1.25);
    EXPECT_EQ(b.dev, 38);
    EXPECT_EQ(b.pw, 2);
    EXPECT_DOUBLE_EQ(b.inset, 3.0);
    EXPECT_DOUBLE_EQ(b.box, 32.0);
    EXPECT_DOUBLE_EQ(b.body_l, 7.0);
    EXPECT_DOUBLE_EQ(b.body_t, 19.0);
    EXPECT_DOUBLE_EQ(b.body_r, 31.0);
    EXPECT_DOUBLE_EQ(b.body_b, 35.0);
    EXPECT_DOUBLE_EQ(b.beam_top, 13.0);
    EXPECT_NEAR(b.rad, 9.6, 1e-9);

    EXPECT_EQ(lock_icon_geometry(30, 2.0).dev, 60);
    EXPECT_EQ(lock_icon_geometry(30, 2.0).pw, 3);
    EXPECT_EQ(lock_icon_geometry(30, 4.0).pw, 5);
    EXPECT_EQ(lock_icon_geometry(10, 1.0).dev, 16);
}

TEST(LockIconGeometry, RatioIsClamped)
{
    EXPECT_DOUBLE_EQ(clamp_icon_dpr(1.25), 1.25);
    EXPECT_DOUBLE_EQ(clamp_icon_dpr(6.0), 4.0);
    EXPECT_DOUBLE_EQ(clamp_icon_dpr(0.0), 1.0);
    EXPECT_DOUBLE_EQ(clamp_icon_dpr(-2.0), 1.0);
    EXPECT_DOUBLE_EQ(clamp_icon_dpr(std::nan("")), 1.0);
}

// The painted lock against its geometry: solid strokes exactly where the
// geometry puts them, nothing in the outer two device pixels.
TEST(LockIcon, PaintedPixelsMatchTheGeometryAtEveryScale)
{
    for (double dpr : {1.0, 1.25, 1.5, 2.0}) {
        for (int size : {16, 24, 30, 48}) {
            for (bool locked : {true, false}) {
                SCOPED_TRACE(testing::Message() << "dpr " << dpr << " size " << size << " locked " << locked);
                const LockIconGeometry g = lock_icon_geometry(size, dpr);
                const QPixmap pm = paint_lock_pixmap(Qt::black, locked, size, dpr);
                EXPECT_DOUBLE_EQ(pm.devicePixelRatio(), dpr);
                const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
                ASSERT_EQ(img.width(), g.dev);
                ASSERT_EQ(img.height(), g.dev);

                for (int y = 0; y < g.dev; ++y)
                    for (int x = 0; x < g.dev; ++x) {
                        const int a = alpha_at(img, x, y);
                        ASSERT_TRUE(a == 0 || a == 255) << x << "," << y;
                        if (x < 2 || y < 2 || x >= g.dev - 2 || y >= g.dev - 2)
                            ASSERT_EQ(a, 0) << x << "," << y;
                    }

                // Vertical body sides on a row between the rounded corners.
                const int row = static_cast<int>(std::floor((g.body_t + g.body_b) / 2.0));
                for (double edge : {g.body_l, g.body_r}) {
                    const int first = static_cast<int>(std::lround(edge - g.half));
                    for (int x = first; x < first + g.pw; ++x)
                        EXPECT_EQ(alpha_at(img, x, row), 255) << "side pixel " << x;
                    EXPECT_EQ(alpha_at(img, first - 1, row), 0);
                    EXPECT_EQ(alpha_at(img, first + g.pw, row), 0);
                }
                // The body is mirror-symmetric about the centre line.
                for (int x = 0; x < g.dev; ++x)
                    EXPECT_EQ(alpha_at(img, x, row - 1) != 0 && std::abs(x - g.dev / 2.0) > g.sym + g.pw,
                              alpha_at(img, g.dev - 1 - x, row - 1) != 0 && std::abs(x - g.dev / 2.0) > g.sym + g.pw);
                // Bottom side.
                const int col = static_cast<int>(g.body_l + (g.body_r - g.body_l) / 4.0);
                const int bottom = static_cast<int>(std::lround(g.body_b - g.half));
                for (int y = bottom; y < bottom + g.pw; ++y)
                    EXPECT_EQ(alpha_at(img, col, y), 255);
                EXPECT_EQ(alpha_at(img, col, bottom - 1), 0);

                // Shackle legs between the arc and the body; the open lock lacks the right one.
                if (g.body_t - g.beam_top >= 3) {
                    const int leg_row = static_cast<int>((g.body_t + g.beam_top) / 2.0);
                    EXPECT_TRUE(any_opaque(img, int(g.beam_l - g.half) - 1, int(g.beam_l + g.half), leg_row));
                    EXPECT_EQ(any_opaque(img, int(g.beam_r - g.half) - 1, int(g.beam_r + g.half), leg_row), locked);
                }
                // The arc's crest is the highest stroke.
                int top = g.dev;
                for (int y = 0; y < g.dev && top == g.dev; ++y)
                    if (any_opaque(img, 0, g.dev - 1, y))
                        top = y;
                EXPECT_NEAR(top, g.beam_top - g.rad - g.half, 1.0);
                // The symbol: vertical when locked, horizontal when open.
                if (g.sym >= g.pw + 2) {
                    const int cxi = static_cast<int>(g.cx), cyi = static_cast<int>(g.cy);
                    bool up = false, left = false;
                    for (int y = int(g.cy - g.sym); y <= cyi - g.pw - 1; ++y)
                        up = up || any_opaque(img, cxi - g.pw - 1, cxi + g.pw, y);
                    for (int y = cyi - g.pw - 1; y <= cyi + g.pw; ++y)
                        left = left || any_opaque(img, int(g.cx - g.sym), cxi - g.pw - 1, y);
                    EXPECT_EQ(up, locked);
                    EXPECT_EQ(left, !locked);
                }
            }
        }
    }
}

TEST(SupersampledIcons, DrawnAtTwiceTheSideWherePlaced)
{
    const QColor c(0x20, 0x40, 0x60);
    auto img = [](const QPixmap& pm) { return pm.toImage().convertToFormat(QImage::Format_ARGB32); };

    const QImage mn = img(paint_minimize_pixmap(c, 30));
    ASSERT_EQ(mn.size(), QSize(60, 60));
    EXPECT_EQ(alpha_at(mn, 30, 30), 255);
    EXPECT_EQ(QColor(mn.pixel(30, 30)).rgb() & 0xffffff, c.rgb() & 0xffffff);
    EXPECT_EQ(alpha_at(mn, 30, 26), 0); // pen 3.6 around y 30
    EXPECT_EQ(alpha_at(mn, 12, 30), 0); // line starts at 16, round cap 1.8

    const QImage mx = img(paint_maximize_pixmap(c, 30));
    EXPECT_EQ(alpha_at(mx, 15, 30), 255);
    EXPECT_EQ(alpha_at(mx, 45, 30), 255);
    EXPECT_EQ(alpha_at(mx, 30, 30), 0);
    EXPECT_EQ(alpha_at(mx, 10, 30), 0);

    const QImage rs = img(paint_restore_pixmap(c, 30));
    EXPECT_EQ(alpha_at(rs, 9, 20), 255); // first square 9..36
    EXPECT_EQ(alpha_at(rs, 36, 20), 255);
    EXPECT_EQ(alpha_at(rs, 49, 40), 255); // second square 22..49
    EXPECT_EQ(alpha_at(rs, 22, 30), 255); // the second square's edge inside the first
    EXPECT_EQ(alpha_at(rs, 42, 42), 0);

    const QImage cl = img(paint_close_pixmap(c, 30));
    EXPECT_EQ(alpha_at(cl, 30, 30), 255);
    EXPECT_EQ(alpha_at(cl, 24, 24), 255);
    EXPECT_EQ(alpha_at(cl, 36, 24), 255);
    EXPECT_EQ(alpha_at(cl, 30, 22), 0);
    EXPECT_EQ(alpha_at(cl, 12, 12), 0);

    const QImage dot = img(paint_status_dot_pixmap(QColor("#37b24d"), QColor("#2b8a3e"), 30));
    EXPECT_EQ(QColor(dot.pixel(30, 30)).name(), QStringLiteral("#37b24d"));
    EXPECT_EQ(QColor(dot.pixel(30, 13)).name(), QStringLiteral("#2b8a3e"));
    EXPECT_EQ(alpha_at(dot, 30, 9), 0);

    const QImage gear = img(paint_gear_pixmap(c, 30));
    EXPECT_TRUE(any_opaque(gear, 41, 42, 30)); // inner circle, radius 12
    bool beyond_base = false;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            if (alpha_at(gear, x, y) == 0)
                continue;
            const double r = std::hypot(x + 0.5 - 30, y + 0.5 - 30);
            EXPECT_LT(r, 0.389 * 60 + 2.0) << x << "," << y;
            beyond_base = beyond_base || r > 0.3 * 60 + 2.0;
        }
    EXPECT_TRUE(beyond_base);
}

// The restyles hand out kept drawings: the same request gets the same icon,
// while a change of state, colour, size or scale gets a new drawing of its own.
TEST(KeptTitleIcons, ReusedOnlyForTheSameRequest)
{
    auto first_image = [](const QIcon& icon) {
        const QList<QSize> sizes = icon.availableSizes();
        return sizes.isEmpty() ? QImage() : icon.pixmap(sizes.first()).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QIcon locked = create_lock_icon(Qt::black, true, 30, 1.0);
    const QIcon open = create_lock_icon(Qt::black, false, 30, 1.0);
    EXPECT_NE(first_image(locked), first_image(open));
    EXPECT_EQ(create_lock_icon(Qt::black, true, 30, 1.0).cacheKey(), locked.cacheKey());
    EXPECT_EQ(create_lock_icon(Qt::black, false, 30, 1.0).cacheKey(), open.cacheKey());
    EXPECT_EQ(first_image(create_lock_icon(Qt::black, true, 30, 1.0)),
              paint_lock_pixmap(Qt::black, true, 30, 1.0).toImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_NE(create_lock_icon(Qt::red, true, 30, 1.0).cacheKey(),
              create_lock_icon(Qt::black, true, 30, 1.0).cacheKey());
    EXPECT_NE(create_lock_icon(Qt::black, true, 24, 1.0).cacheKey(),
              create_lock_icon(Qt::black, true, 30, 1.0).cacheKey());
    EXPECT_NE(create_lock_icon(Qt::black, true, 30, 2.0).cacheKey(),
              create_lock_icon(Qt::black, true, 30, 1.0).cacheKey());

    const QIcon max_black = create_maximize_icon(Qt::black, 30);
    EXPECT_EQ(create_maximize_icon(Qt::black, 30).cacheKey(), max_black.cacheKey());
    const QImage max_red = first_image(create_maximize_icon(Qt::red, 30));
    EXPECT_EQ(max_red, paint_maximize_pixmap(Qt::red, 30).toImage().convertToFormat(QImage::Format_ARGB32));
    const QIcon restore = create_restore_icon(Qt::black, 30);
    EXPECT_EQ(create_restore_icon(Qt::black, 30).cacheKey(), restore.cacheKey());
    EXPECT_NE(first_image(restore), first_image(create_maximize_icon(Qt::black, 30)));
}
