#include "Calendar/app/grid_text_label.h"

#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

namespace brindle {
namespace {

// Renders a label on white and returns the box of its non-white pixels.
QRect ink_box(QWidget& label)
{
    label.resize(120, 30);
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    label.render(&image);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(GridTextLabel, MeasuresAndCentresLikeAPlainLabel)
{
    const QFont font(QStringLiteral("幼圆"), 10);
    for (const QString& text : {QStringLiteral("18"), QStringLiteral("初一"), QStringLiteral("每周例会 09:00 项目"),
                                QStringLiteral("冬至")}) {
        QLabel plain(text);
        GridTextLabel grid(text);
        for (QLabel* l : std::initializer_list<QLabel*>{&plain, &grid}) {
            l->setFont(font);
            l->setAlignment(Qt::AlignCenter);
            l->setStyleSheet(QStringLiteral("color: #ff0000; background-color: transparent; border: none;"));
        }
        const QSize a = plain.sizeHint();
        const QSize b = grid.sizeHint();
        EXPECT_LE(std::abs(a.width() - b.width()), 1) << text.toStdString();
        EXPECT_EQ(a.height(), b.height()) << text.toStdString();
        EXPECT_EQ(grid.minimumSizeHint(), b);

        const QRect plain_ink = ink_box(plain);
        const QRect grid_ink = ink_box(grid);
        ASSERT_FALSE(grid_ink.isEmpty()) << text.toStdString();
        EXPECT_LE((plain_ink.center() - grid_ink.center()).manhattanLength(), 2) << text.toStdString();
    }
}

TEST(GridTextLabel, FollowsTextAndFontChangesAndShowsMarkupAsText)
{
    GridTextLabel label(QStringLiteral("<b>周会</b>"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    QLabel plain_markup(QStringLiteral("<b>周会</b>"));
    plain_markup.setTextFormat(Qt::PlainText);
    EXPECT_LE(std::abs(label.sizeHint().width() - plain_markup.sizeHint().width()), 1);

    const int short_width = [&] {
        label.setText(QStringLiteral("会"));
        return label.sizeHint().width();
    }();
    label.setText(QStringLiteral("很长的一个任务名称"));
    EXPECT_GT(label.sizeHint().width(), short_width * 4);

    const QSize before = label.sizeHint();
    QFont bigger = label.font();
    bigger.setPointSize(bigger.pointSize() * 2);
    label.setFont(bigger);
    EXPECT_GT(label.sizeHint().height(), before.height());
    EXPECT_GT(label.sizeHint().width(), before.width());
}

} // namespace
} // namespace brindle
