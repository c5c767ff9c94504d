#include "Calendar/core/line_icons.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>
#include <vector>

using namespace brindle;

namespace {

// One painter call with its integer arguments.
struct Stroke {
    enum Kind { Line, Ellipse, Rect, Arc } kind;
    std::vector<int> a;
};

struct GlyphCase {
    const char* name;
    QIcon (*glyph)(const QColor&, int);
    int size;
    std::vector<Stroke> strokes;
};

// The painter arguments each glyph must produce at its default size.
const std::vector<GlyphCase>& glyph_cases()
{
    static const std::vector<GlyphCase> cases = {
        {"close", &_icon_close, 16, {{Stroke::Line, {4, 4, 11, 11}}, {Stroke::Line, {11, 4, 4, 11}}}},
        {"search", &_icon_search, 16, {{Stroke::Ellipse, {1, 1, 10, 10}}, {Stroke::Line, {9, 9, 13, 13}}}},
        {"refresh",
         &_icon_refresh,
         16,
         {{Stroke::Arc, {2, 2, 10, 10, 480, 4480}}, {Stroke::Line, {13, 5, 9, 5}}, {Stroke::Line, {13, 5, 13, 9}}}},
        {"pin",
         &_icon_pin,
         16,
         {{Stroke::Line, {8, 12, 8, 4}},
          {Stroke::Line, {8, 4, 4, 8}},
          {Stroke::Line, {8, 4, 11, 8}},
          {Stroke::Line, {3, 12, 12, 12}}}},
        {"delete",
         &_icon_delete,
         16,
         {{Stroke::Rect, {3, 7, 9, 5}},
          {Stroke::Line, {5, 7, 10, 7}},
          {Stroke::Line, {8, 4, 8, 7}},
          {Stroke::Line, {6, 9, 9, 9}}}},
        {"add", &_icon_add, 16, {{Stroke::Line, {8, 4, 8, 12}}, {Stroke::Line, {4, 8, 12, 8}}}},
        {"settings",
         &_icon_settings,
         24,
         {{Stroke::Ellipse, {4, 4, 14, 14}},
          {Stroke::Ellipse, {8, 8, 6, 6}},
          {Stroke::Line, {19, 12, 23, 12}},
          {Stroke::Line, {12, 19, 12, 23}},
          {Stroke::Line, {4, 12, 0, 12}},
          {Stroke::Line, {11, 4, 11, 0}}}},
    };
    return cases;
}

// Paints the expected strokes independently of the renderer under test.
QImage reference(const std::vector<Stroke>& strokes, const QColor& color, int s)
{
    QImage img(s, s, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color);
    pen.setWidthF(std::max(1.4, s / 10.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (const Stroke& k : strokes) {
        const auto& a = k.a;
        switch (k.kind) {
        case Stroke::Line:
            p.drawLine(a[0], a[1], a[2], a[3]);
            break;
        case Stroke::Ellipse:
            p.drawEllipse(a[0], a[1], a[2], a[3]);
            break;
        case Stroke::Rect:
            p.drawRect(a[0], a[1], a[2], a[3]);
            break;
        case Stroke::Arc:
            p.drawArc(a[0], a[1], a[2], a[3], a[4], a[5]);
            break;
        }
    }
    p.end();
    return img;
}

QPixmap only_pixmap(const QIcon& icon)
{
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_EQ(sizes.size(), 1);
    return sizes.isEmpty() ? QPixmap() : icon.pixmap(sizes.front());
}

TEST(LineIcons, GlyphsPaintExactlyTheirTruncatedStrokes)
{
    const QColor color(0x33, 0x33, 0x33);
    for (const GlyphCase& c : glyph_cases()) {
        const QPixmap pm = only_pixmap(c.glyph(color, c.size));
        EXPECT_EQ(pm.size(), QSize(c.size, c.size)) << c.name;
        EXPECT_EQ(pm.devicePixelRatio(), 1.0) << c.name;
        const QImage got = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(got, reference(c.strokes, color, c.size)) << c.name;
    }
}

TEST(LineIcons, RoundedInsteadOfTruncatedGeometryWouldDiffer)
{
    // Guards the comparison itself: the close glyph with rounded ends
    // (4..12 instead of 4..11) is a different picture.
    const QColor color(0x33, 0x33, 0x33);
    const QImage got =
        only_pixmap(_icon_close(color, 16)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_NE(got, reference({{Stroke::Line, {4, 4, 12, 12}}, {Stroke::Line, {12, 4, 4, 12}}}, color, 16));
}

TEST(LineIcons, OutlinesAreNotFilledAndColourIsTheCallers)
{
    const QImage search = only_pixmap(_icon_search(QColor(Qt::red), 16)).toImage();
    EXPECT_EQ(qAlpha(search.pixel(6, 6)), 0);  // inside the lens
    EXPECT_EQ(qAlpha(search.pixel(15, 0)), 0); // corner, away from strokes
    const QRgb rim = search.pixel(1, 6);       // on the lens's left edge
    EXPECT_GT(qAlpha(rim), 0);
    EXPECT_EQ(qGreen(rim), 0);
    EXPECT_EQ(qBlue(rim), 0);

    const QImage del = only_pixmap(_icon_delete(QColor(Qt::black), 16)).toImage();
    EXPECT_EQ(qAlpha(del.pixel(4, 10)), 0); // inside the body, below the inner line
}

TEST(LineIcons, RendererPenAndCanvas)
{
    struct Seen {
        double width;
        Qt::PenCapStyle cap;
        Qt::PenJoinStyle join;
        Qt::BrushStyle brush;
        bool antialias;
        QColor color;
        int size;
    };
    for (const auto& [size, width] : std::vector<std::pair<int, double>>{{10, 1.4}, {16, 1.6}, {24, 2.4}}) {
        Seen seen{};
        const QIcon icon = _market_draw_icon(
            [&](QPainter& p, int s) {
                seen = {p.pen().widthF(),
                        p.pen().capStyle(),
                        p.pen().joinStyle(),
                        p.brush().style(),
                        p.testRenderHint(QPainter::Antialiasing),
                        p.pen().color(),
                        s};
            },
            QColor(QStringLiteral("#abcdef")), size);
        EXPECT_DOUBLE_EQ(seen.width, width);
        EXPECT_EQ(seen.cap, Qt::RoundCap);
        EXPECT_EQ(seen.join, Qt::RoundJoin);
        EXPECT_EQ(seen.brush, Qt::NoBrush);
        EXPECT_TRUE(seen.antialias);
        EXPECT_EQ(seen.color, QColor(QStringLiteral("#abcdef")));
        EXPECT_EQ(seen.size, size);
        // Nothing drawn: every pixel stays transparent.
        const QImage img = only_pixmap(icon).toImage();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ(qAlpha(img.pixel(x, y)), 0);
    }
}

} // namespace
