// The painted texts of a day cell sit where the label layout the cell used
// to hold put them: a column of plain labels with 5 px margins, 2 px spacing,
// centred, under a date row of day and lunar labels.
#include "Calendar/app/day_cell_text.h"

#include "Calendar/app/flat_ground.h"
#include "Calendar/app/prepared_text_cache.h"
#include "Calendar/core/widgets/widget_style_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace brindle {
namespace {

const QString kCellSheet = QStringLiteral(
    "QFrame { background-color: rgba(255, 255, 255, 255); border: 1px solid #cccccc; border-radius: 10px; } "
    "QFrame:hover { background-color: rgba(255, 235, 59, 120); border: 1px solid #cccccc; }");

QLabel* plain_label(const DayCellText::Line& line)
{
    auto* label = new QLabel(line.text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(line.font);
    set_widget_style_sheet(
        label, QStringLiteral("color: %1; background-color: transparent; border: none;").arg(line.color.name()));
    return label;
}

// The widget form the painted cell replaces, with its labels in the order
// of DayCellText::boxes.
struct LabelCell {
    QFrame frame_;
    QList<QLabel*> labels_;

    LabelCell(const DayCellText::Line& day, const DayCellText::Line& lunar, const QList<DayCellText::Line>& lines)
    {
        set_widget_style_sheet(&frame_, kCellSheet);
        auto* column = new QVBoxLayout(&frame_);
        column->setContentsMargins(5, 5, 5, 5);
        column->setSpacing(2);
        column->setAlignment(Qt::AlignCenter);
        auto* row = new QWidget;
        auto* row_layout = new QHBoxLayout(row);
        row_layout->setContentsMargins(5, 2, 5, 2);
        row_layout->setSpacing(4);
        labels_ << plain_label(day);
        row_layout->addWidget(labels_.last());
        row_layout->addStretch();
        if (!lunar.text.isEmpty()) {
            labels_ << plain_label(lunar);
            row_layout->addWidget(labels_.last());
        }
        column->addWidget(row);
        for (const auto& line : lines) {
            labels_ << plain_label(line);
            column->addWidget(labels_.last());
        }
    }
};

TEST(DayCellText, PlacesAndSizesItsTextsLikeTheLabelLayout)
{
    const QFont day_font(QStringLiteral("幼圆"), 12);
    const QFont small(QStringLiteral("幼圆"), 10);
    const DayCellText::Line day{QStringLiteral("24"), day_font, Qt::black};
    const DayCellText::Line lunar{QStringLiteral("十六"), day_font, Qt::black};
    const DayCellText::Line festival{QStringLiteral("平安夜 纪念日59"), small, Qt::red};
    const DayCellText::Line task{QStringLiteral("1.每周例会150"), small, QColor(0xff, 0x99, 0x99)};
    struct Case {
        const char* name;
        DayCellText::Line lunar;
        QList<DayCellText::Line> lines;
    };
    const Case cases[] = {
        {"date row only", lunar, {}},
        {"no lunar text", {}, {task}},
        {"festival and three tasks", lunar, {festival, task, task, task}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelCell widgets(day, c.lunar, c.lines);
        const DayCellText text(day, c.lunar, c.lines);
        const QMargins m = widgets.frame_.contentsMargins();
        const QSize margins(m.left() + m.right(), m.top() + m.bottom());
        EXPECT_EQ(text.size_hint() + margins, widgets.frame_.sizeHint());
        EXPECT_EQ(text.size_hint() + margins, widgets.frame_.minimumSizeHint());
        // Roomy cells, and cells lower than the texts need (the grid gives
        // less than that when the window is low).
        for (const QSize size :
             {text.size_hint() + margins, QSize(180, 140), QSize(151, 133), QSize(120, 100), QSize(120, 77),
              QSize(120, 41), QSize(168, 110), QSize(168, 109), QSize(168, 111), QSize(168, 108)}) {
            widgets.frame_.resize(size);
            widgets.frame_.show();
            widgets.frame_.layout()->activate();
            widgets.frame_.findChild<QWidget*>()->layout()->activate();
            const QList<QRect> boxes = text.boxes(widgets.frame_.contentsRect());
            ASSERT_EQ(boxes.size(), widgets.labels_.size());
            for (qsizetype i = 0; i < boxes.size(); ++i) {
                QLabel* label = widgets.labels_[i];
                const QRect expected(label->mapTo(&widgets.frame_, QPoint(0, 0)), label->size());
                EXPECT_EQ(boxes[i], expected)
                    << label->text().toStdString() << " in " << size.width() << "x" << size.height();
            }
        }
    }
}

// The box of the pixels inside `box` where `image` differs from `plain`.
QRect ink_in(const QImage& image, const QImage& plain, const QRect& box)
{
    QRect ink;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (image.pixel(x, y) != plain.pixel(x, y))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

TEST(DayCellText, DrawsEachTextWhereItsLabelDrewIt)
{
    const DayCellText::Line day{QStringLiteral("17"), QFont(QStringLiteral("幼圆"), 12), Qt::black};
    const DayCellText::Line lunar{QStringLiteral("初九"), QFont(QStringLiteral("幼圆"), 12), Qt::black};
    const QList<DayCellText::Line> lines{
        {QStringLiteral("冬至 纪念日71"), QFont(QStringLiteral("幼圆"), 10), Qt::red},
        {QStringLiteral("1.每周例会10"), QFont(QStringLiteral("幼圆"), 10), QColor(0xff, 0x99, 0x99)}};
    LabelCell widgets(day, lunar, lines);
    widgets.frame_.resize(140, 110);
    widgets.frame_.show();
    const QImage labels = widgets.frame_.grab().toImage().convertToFormat(QImage::Format_RGB32);

    QFrame background;
    set_widget_style_sheet(&background, kCellSheet);
    background.resize(140, 110);
    background.show();
    const QImage plain = background.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage painted = plain.copy();
    const DayCellText text(day, lunar, lines);
    {
        QPainter p(&painted);
        text.paint(p, background.contentsRect());
    }
    // The glyphs are placed from the laid-out line's size, rounded once, so
    // they may sit a pixel apart from where the label's own text engine put them.
    for (const QRect& box : text.boxes(background.contentsRect())) {
        const QRect want = ink_in(labels, plain, box);
        const QRect got = ink_in(painted, plain, box);
        ASSERT_FALSE(got.isEmpty());
        EXPECT_LE(std::abs(want.left() - got.left()), 1);
        EXPECT_LE(std::abs(want.right() - got.right()), 1);
        EXPECT_LE(std::abs(want.top() - got.top()), 1);
        EXPECT_LE(std::abs(want.bottom() - got.bottom()), 1);
    }
}

TEST(DayCellText, ComparesByTextsFontsAndColours)
{
    const DayCellText::Line day{QStringLiteral("1"), QFont(QStringLiteral("幼圆"), 12), Qt::black};
    const DayCellText a(day, {}, {{QStringLiteral("元旦"), QFont(QStringLiteral("幼圆"), 10), Qt::red}});
    const DayCellText b(day, {}, {{QStringLiteral("元旦"), QFont(QStringLiteral("幼圆"), 10), Qt::red}});
    const DayCellText c(day, {}, {{QStringLiteral("元旦"), QFont(QStringLiteral("幼圆"), 10), Qt::blue}});
    EXPECT_TRUE(a.same_texts(b));
    EXPECT_FALSE(a.same_texts(c));
    EXPECT_FALSE(a.same_texts(DayCellText(day, {}, {})));
    EXPECT_EQ(a.texts(), QStringList({"1", "元旦"}));
}

// Texts laid out once and reused: a cell built from the cache looks exactly
// like one laid out on its own, the same text in another font is its own
// entry, and the cache stays bounded.
TEST(DayCellText, CachedLayoutsDrawTheSameAndStayBounded)
{
    const QFont big(QStringLiteral("幼圆"), 12);
    const QFont small(QStringLiteral("幼圆"), 10);
    const DayCellText::Line day{QStringLiteral("24"), big, Qt::black};
    const DayCellText::Line lunar{QStringLiteral("十六"), big, Qt::black};
    const QList<DayCellText::Line> lines{{QStringLiteral("平安夜 纪念日59"), small, Qt::red},
                                         {QStringLiteral("24"), small, Qt::blue}};
    PreparedTextCache cache;
    const DayCellText own(day, lunar, lines);
    const DayCellText first(day, lunar, lines, {}, &cache);
    const DayCellText again(day, lunar, lines, {}, &cache);
    EXPECT_EQ(cache.size(), 4); // "24" in two fonts
    const auto draw = [](const DayCellText& text) {
        QImage image(140, 110, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        text.paint(p, image.rect());
        return image;
    };
    EXPECT_EQ(own.size_hint(), first.size_hint());
    EXPECT_EQ(draw(own), draw(first));
    EXPECT_EQ(draw(own), draw(again));

    for (int i = 0; i < PreparedTextCache::kMaxEntries + 10; ++i)
        cache.get(QString::number(i), small);
    EXPECT_LE(cache.size(), PreparedTextCache::kMaxEntries);
    EXPECT_EQ(cache.get(QStringLiteral("24"), big).size, PreparedTextCache::prepare(QStringLiteral("24"), big).size);
}

// A day cell's background as its style sheet draws it, with `fill` inside.
QImage cell_background(const QString& fill, QSize size)
{
    QFrame frame;
    set_widget_style_sheet(&frame,
                           QStringLiteral("QFrame { background-color: %1; border: 1px solid #cccccc; "
                                          "border-radius: 10px; }")
                               .arg(fill));
    frame.resize(size);
    return frame.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(FlatGround, HoldsTheOpaqueFillAndNotTheBorderOrCorners)
{
    const QImage picture = cell_background(QStringLiteral("#ffffff"), QSize(120, 90));
    const auto ground = FlatGround::of(picture);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->color(), qRgb(255, 255, 255));
    EXPECT_TRUE(ground->holds(QRect(20, 20, 80, 50)));
    EXPECT_TRUE(ground->holds(QRect(1, 45, 118, 1)));   // a middle row, from border to border
    EXPECT_FALSE(ground->holds(QRect(0, 45, 10, 1)));   // the border
    EXPECT_FALSE(ground->holds(QRect(1, 1, 6, 6)));     // a rounded corner
    EXPECT_FALSE(ground->holds(QRect(100, 80, 30, 5))); // past the picture
    EXPECT_EQ(FlatGround::of(cell_background(QStringLiteral("rgba(255, 235, 59, 120)"), QSize(120, 90))), nullptr);
}

// Lines copied from their drawn pixels leave exactly the image a direct draw
// leaves, in both 32-bit targets, at an offset, on the day and today grounds,
// in a squeezed cell whose lines overlap and with a line wider than the cell.
TEST(DayCellText, CopiedLinesLeaveTheSamePixelsAsDrawnOnes)
{
    const QFont big(QStringLiteral("幼圆"), 12);
    const QFont small(QStringLiteral("幼圆"), 10);
    const DayCellText::Line day{QStringLiteral("17"), big, Qt::black};
    const DayCellText::Line lunar{QStringLiteral("初九"), big, QColor(0, 0, 0, 200)};
    const QList<DayCellText::Line> lines{{QStringLiteral("冬至 纪念日71"), small, Qt::red},
                                         {QStringLiteral("1.每周例会10"), small, QColor(0xff, 0x99, 0x99)},
                                         {QStringLiteral("2.一个很长很长很长很长的任务"), small, Qt::blue}};
    PreparedTextCache cache;
    const DayCellText text(day, lunar, lines, {}, &cache);
    struct Case {
        const char* name;
        QImage::Format format;
        QString fill;
        QSize size;
        QPoint offset;
        bool copies; // whether any line can be copied
        qreal opacity = 1.0;
    };
    const Case cases[] = {
        {"argb, day ground", QImage::Format_ARGB32_Premultiplied, "#ffffff", QSize(140, 120), QPoint(0, 0), true},
        {"argb at an offset", QImage::Format_ARGB32_Premultiplied, "#ffffff", QSize(140, 120), QPoint(13, 7), true},
        {"rgb32, today ground", QImage::Format_RGB32, "#ffeb3b", QSize(140, 120), QPoint(5, 3), true},
        {"squeezed: every line touches another", QImage::Format_ARGB32_Premultiplied, "#ffffff", QSize(140, 50),
         QPoint(2, 2), false},
        {"painted half opaque", QImage::Format_ARGB32_Premultiplied, "#ffffff", QSize(140, 120), QPoint(0, 0), false,
         0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage background = cell_background(c.fill, c.size);
        const auto ground = FlatGround::of(background);
        ASSERT_NE(ground, nullptr);
        const QRect area = QRect(QPoint(0, 0), c.size).adjusted(1, 1, -1, -1);
        const auto paint = [&](const FlatGround* flat, int* copied) {
            QImage target(c.size + QSize(30, 20), c.format);
            target.fill(qRgb(30, 60, 90));
            QPainter p(&target);
            p.translate(c.offset);
            p.drawImage(0, 0, background);
            p.setClipRect(QRect(QPoint(0, 0), c.size));
            p.setOpacity(c.opacity);
            *copied = text.paint(p, area, flat);
            return target;
        };
        int drawn_copies = -1;
        int copies = -1;
        const QImage drawn = paint(nullptr, &drawn_copies);
        EXPECT_EQ(paint(ground.get(), &copies), drawn);
        EXPECT_EQ(drawn_copies, 0);
        EXPECT_EQ(copies > 0, c.copies);
        EXPECT_LT(copies, 5);                           // the over-wide line is drawn, never copied
        EXPECT_EQ(paint(ground.get(), &copies), drawn); // again, from the kept pixels
    }
}

} // namespace
} // namespace brindle

namespace brindle {
namespace {

// A day of the timetable view with more courses than its cell holds shows
// whole courses, each with its time, and how many more there are: on a line
// of its own, or as "+N" after the last name shown.
TEST(DayCellText, CoursesThatDoNotFitAreCountedNotCut)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(12);
    const DayCellText::Line day{QStringLiteral("19"), font, Qt::black};
    const DayCellText::Line lunar{QStringLiteral("十一"), font, Qt::black};
    const QStringList courses{QStringLiteral("数学 14:48-14:50"), QStringLiteral("语文阅读 14:55-15:00"),
                              QStringLiteral("英语 15:10-15:50")};
    const DayCellText text(day, lunar, {}, DayCellText::Line{courses.join('\n'), font, Qt::red});

    EXPECT_EQ(text.shown_course_text(QRect(0, 0, 300, 400)), courses.join('\n'));
    const QFontMetrics fm(font);
    for (const int height : {3 * fm.height() + 30, 5 * fm.height() + 30}) {
        SCOPED_TRACE(height);
        QStringList lines = text.shown_course_text(QRect(0, 0, 90, height)).split(QLatin1Char('\n'));
        qsizetype more = 0;
        if (lines.last().startsWith(QStringLiteral("另有"))) {
            more = lines.takeLast().mid(2).chopped(1).toInt();
        } else {
            const QRegularExpression marked(QStringLiteral(" \\+(\\d+)"));
            const QRegularExpressionMatch m = marked.match(lines.last());
            ASSERT_TRUE(m.hasMatch()) << lines.join('|').toStdString();
            more = m.captured(1).toInt();
            lines.last().remove(m.capturedStart(), m.capturedLength());
        }
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.size() + more, courses.size());
        EXPECT_EQ(lines, courses.mid(0, lines.size()));
    }
}

} // namespace
} // namespace brindle

namespace brindle {
namespace {

// A festival or task line wider than a narrow cell is cut after its last
// whole character that fits, with no mark added; lines that fit, and the
// date row, stay whole.
TEST(DayCellText, LinesWiderThanTheCellAreCutAtItsEdge)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(13);
    const QFontMetrics fm(font);
    const DayCellText::Line day{QStringLiteral("28"), font, Qt::black};
    const DayCellText::Line lunar{QStringLiteral("初九"), font, Qt::black};
    const QList<DayCellText::Line> lines{{QStringLiteral("冬至 家庭日 纪念日"), font, Qt::red},
                                         {QStringLiteral("1.today ta"), font, Qt::red},
                                         {QStringLiteral("2.二"), font, Qt::red}};
    const DayCellText text(day, lunar, lines);
    const QRect wide(0, 0, 400, 200);
    EXPECT_EQ(text.shown_texts(wide), (QStringList{"28", "初九", "冬至 家庭日 纪念日", "1.today ta", "2.二"}));

    const int narrow_width = fm.horizontalAdvance(QStringLiteral("1.toda")) + 10; // 5 px margins
    const QRect narrow(0, 0, narrow_width, 200);
    const QStringList shown = text.shown_texts(narrow);
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown.mid(0, 2), (QStringList{"28", "初九"}));
    EXPECT_EQ(shown[4], QStringLiteral("2.二"));
    const QList<QRect> boxes = text.boxes(narrow);
    for (const int i : {2, 3}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(shown[i].contains(QStringLiteral("…"))) << shown[i].toStdString();
        EXPECT_FALSE(shown[i].isEmpty());
        EXPECT_LT(shown[i].size(), lines[i - 2].text.size());
        EXPECT_TRUE(lines[i - 2].text.startsWith(shown[i]));
        EXPECT_LE(fm.horizontalAdvance(shown[i]), boxes[i].width());
        // The next character would not have fitted.
        EXPECT_GT(fm.horizontalAdvance(lines[i - 2].text.left(shown[i].size() + 1)), boxes[i].width());
    }

    // What is painted is the cut text: no ink beyond the cell's contents.
    QImage painted(narrow_width + 40, 200, QImage::Format_RGB32);
    painted.fill(Qt::white);
    {
        QPainter p(&painted);
        text.paint(p, narrow);
    }
    for (int y = 0; y < painted.height(); ++y)
        for (int x = narrow_width; x < painted.width(); ++x)
            ASSERT_EQ(painted.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

// At the smallest window a cell whose date row needs more room than another's
// must not draw its day smaller than the others: the grid draws every date row
// at the least scale any of its cells needs.
TEST(DayCellText, CellsOfOneGridDrawTheirDateRowsAtOneSize)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(26);
    const DayCellText::Line day{QStringLiteral("28"), font, Qt::black};
    const DayCellText short_row(day, {QStringLiteral("初九"), font, Qt::black}, {});
    const DayCellText long_row(day, {QStringLiteral("十一月"), font, Qt::black}, {});
    const QFontMetrics fm(font);
    // Room for "28 初九" but not for "28 十一月": 5 px column and row margins, 4 px between.
    const QRect area(0, 0, fm.horizontalAdvance(QStringLiteral("28初九")) + 2 * 5 + 2 * 5 + 4 + 2, 80);
    ASSERT_EQ(short_row.date_scale(area), 1.0);
    const qreal grid_scale = long_row.date_scale(area);
    ASSERT_LT(grid_scale, 1.0);

    QImage plain(area.size(), QImage::Format_RGB32);
    plain.fill(Qt::white);
    const auto day_ink = [&](const DayCellText& text, qreal scale) {
        QImage painted = plain.copy();
        QPainter p(&painted);
        text.paint(p, area, nullptr, scale);
        p.end();
        return ink_in(painted, plain, text.boxes(area, scale).first());
    };
    const QRect in_short = day_ink(short_row, grid_scale);
    const QRect in_long = day_ink(long_row, grid_scale);
    ASSERT_FALSE(in_short.isEmpty());
    EXPECT_EQ(in_short.size(), in_long.size());
    // Left to itself the short row would draw its day larger than the long row's.
    EXPECT_GT(day_ink(short_row, 1.0).height(), in_long.height());
}

} // namespace
} // namespace brindle
