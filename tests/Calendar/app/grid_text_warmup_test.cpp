// The first month's day texts laid out and drawn on another thread measure
// and paint exactly as texts laid out on the GUI thread, and the cells find
// them under the fonts they ask for.
#include "Calendar/app/grid_text_warmup.h"

#include "Calendar/app/day_cell_text.h"
#include "Calendar/app/grid_render_settings.h"
#include "Calendar/app/month_grid_renderer.h"
#include "Calendar/app/prepared_text_cache.h"

#include <QImage>
#include <QPainter>
#include <QStaticText>

#include <gtest/gtest.h>

#include <algorithm>

namespace brindle {
namespace {

GridRenderSettings warmup_test_settings()
{
    GridRenderSettings s;
    s.calendar_bg = QColor(QStringLiteral("#ffffff"));
    s.today_bg = QColor(QStringLiteral("#ffeb3b"));
    s.current_month = {QFont(QStringLiteral("幼圆"), 12), Qt::black};
    s.other_month = {QFont(QStringLiteral("幼圆"), 12), QColor(0xa0, 0xa0, 0xa0)};
    s.festival = {QFont(QStringLiteral("幼圆"), 10, QFont::Bold), Qt::red};
    s.task = {QFont(QStringLiteral("幼圆"), 10), QColor(0xff, 0x99, 0x99, 200)};
    return s;
}

MonthGridContents warmup_test_month()
{
    MonthGridContents days;
    for (int i = 0; i < 42; ++i) {
        DayCellContent& d = days[size_t(i)];
        d.in_month = i >= 3 && i < 34;
        d.day_text = QString::number(d.in_month ? i - 2 : (i < 3 ? 28 + i : i - 33));
        d.lunar_text = i % 5 == 0 ? QString() : QStringLiteral("初%1").arg(QChar(u"一二三四五六七八九十"[i % 10]));
    }
    days[20].is_today = true;
    days[20].festival_text = QStringLiteral("冬至 纪念日71");
    days[20].task_lines = {QStringLiteral("1.每周例会10"), QStringLiteral("2.一个很长很长的任务")};
    days[21].festival_text = QStringLiteral("冬至 纪念日71");
    days[30].timetable = true;
    days[30].course_text = QStringLiteral("数学 语文");
    return days;
}

// Every line a cell shows is handed over under the font the cell asks for:
// the cells then lay nothing out themselves. Each line carries its cell's
// ground, and none where the cell's look is translucent.
TEST(GridTextWarmup, TheCellsFindEveryLineTheyShow)
{
    const QFont base(QStringLiteral("Sans"), 9);
    GridRenderSettings s = warmup_test_settings();
    const MonthGridContents days = warmup_test_month();

    std::vector<GridTextWarmup::Line> lines = MonthGridRenderer::warmup_lines(days, s, base);
    ASSERT_FALSE(lines.empty());
    for (const GridTextWarmup::Line& line : lines) {
        EXPECT_FALSE(line.text.isEmpty());
        EXPECT_EQ(line.thread_font, line.font);
        EXPECT_FALSE(line.thread_font.isCopyOf(line.font));
        EXPECT_TRUE(line.ground == qRgb(255, 255, 255) || line.ground == qRgb(255, 235, 59)) << line.text.toStdString();
    }
    GridTextWarmup warmup(std::move(lines));
    PreparedTextCache cache;
    warmup.hand_over_sizes(cache);
    warmup.hand_over_pixels();
    const qsizetype handed = cache.size();
    EXPECT_GT(handed, 0);
    for (const DayCellContent& day : days)
        MonthGridRenderer::cell_text(day, s, base, &cache);
    EXPECT_EQ(cache.size(), handed);

    // Today's day number, festival and two tasks (it has no lunar text).
    s.today_bg.setAlpha(120);
    const std::vector<GridTextWarmup::Line> translucent_today = MonthGridRenderer::warmup_lines(days, s, base);
    EXPECT_EQ(std::count_if(translucent_today.begin(), translucent_today.end(),
                            [](const GridTextWarmup::Line& line) { return !line.ground; }),
              4);
}

// A line from the thread has the size and the pixels a line laid out and
// drawn here has, copied on its ground in both 32-bit targets and drawn
// directly elsewhere.
TEST(GridTextWarmup, LinesFromTheThreadMeasureAndPaintAsLinesLaidOutHere)
{
    const QFont base(QStringLiteral("Sans"), 9);
    const QFont big = QFont(QStringLiteral("幼圆"), 12).resolve(base);
    const QFont small = QFont(QStringLiteral("幼圆"), 10).resolve(base);
    const QRgb ground = qRgb(255, 235, 59);
    const DayCellText::Line day{QStringLiteral("17"), big, Qt::black};
    const DayCellText::Line lunar{QStringLiteral("初九"), big, QColor(0, 0, 0, 200)};
    const QList<DayCellText::Line> rest{{QStringLiteral("冬至 纪念日71"), small, Qt::red},
                                        {QStringLiteral("1.每周例会10"), small, QColor(0xff, 0x99, 0x99)}};
    std::vector<GridTextWarmup::Line> lines;
    for (const DayCellText::Line& line : QList<DayCellText::Line>{day, lunar} + rest) {
        const std::optional<QFont> own =
            GridTextWarmup::unshared_resolve(QFont(QStringLiteral("幼圆"), line.font.pointSize()), base);
        ASSERT_TRUE(own);
        lines.push_back({line.text, line.font, *own, line.color, ground});
    }
    GridTextWarmup warmup(std::move(lines));
    PreparedTextCache from_thread;
    warmup.hand_over_sizes(from_thread);
    // The sizes come first; a line asked for before its pixels arrive is
    // drawn here (and keeps what was drawn here).
    const DayCellText::Line& early = rest[0];
    const QImage early_pixels = from_thread.get(early.text, early.font)
                                    .ink->on_ground(from_thread.get(early.text, early.font).text,
                                                    from_thread.get(early.text, early.font).size, early.font,
                                                    early.color, ground, QImage::Format_ARGB32_Premultiplied)
                                    .pixels;
    EXPECT_FALSE(early_pixels.isNull());
    warmup.hand_over_pixels();

    for (const DayCellText::Line& line : QList<DayCellText::Line>{day, lunar} + rest) {
        SCOPED_TRACE(line.text.toStdString());
        const PreparedTextCache::Glyphs here = PreparedTextCache::prepare(line.text, line.font);
        const PreparedTextCache::Glyphs there = from_thread.get(line.text, line.font);
        EXPECT_EQ(there.size, here.size);
        for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
            // Glyphs that draw nothing: the thread's pixels are what comes back.
            const LineInk::Picture kept = there.ink->on_ground(QStaticText(), there.size, line.font, line.color, ground, format);
            const LineInk::Picture drawn = here.ink->on_ground(here.text, here.size, line.font, line.color, ground, format);
            EXPECT_FALSE(kept.pixels.isNull());
            if (line.text == early.text && format == QImage::Format_ARGB32_Premultiplied)
                EXPECT_EQ(kept.pixels.constBits(), early_pixels.constBits());
            EXPECT_EQ(kept.pixels, drawn.pixels);
            EXPECT_EQ(kept.offset, drawn.offset);
        }
    }

    const DayCellText thread_text(day, lunar, rest, {}, &from_thread);
    const DayCellText own_text(day, lunar, rest);
    EXPECT_EQ(thread_text.size_hint(), own_text.size_hint());
    const auto paint = [](const DayCellText& text, QImage::Format format, QRgb fill) {
        QImage image(150, 110, format);
        image.fill(fill);
        QPainter p(&image);
        p.translate(3, 2);
        text.paint(p, QRect(0, 0, 140, 100));
        return image;
    };
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
        for (const QRgb fill : {ground, qRgb(240, 240, 240)})
            EXPECT_EQ(paint(thread_text, format, fill), paint(own_text, format, fill));
}

} // namespace
} // namespace brindle
