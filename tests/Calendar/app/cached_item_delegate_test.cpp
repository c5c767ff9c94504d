// Rows drawn from the delegate's pictures look like rows drawn directly, and
// repaints of unchanged rows reuse the pictures.
#include "Calendar/app/cached_item_delegate.h"

#include <QApplication>
#include <QImage>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace brindle {
namespace {

void fill_rows(QTableWidget& table)
{
    table.setColumnCount(1);
    table.setRowCount(3);
    table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("✅09:30 写周报")));
    table.setItem(1, 0, new QTableWidgetItem(QStringLiteral("✅买菜")));
    table.setItem(2, 0, new QTableWidgetItem(QStringLiteral("❌08:00")));
    table.setStyleSheet(QStringLiteral("QTableWidget { color: #336699; background-color: white; }"
                                       "QTableWidget::item:hover { background-color: rgba(100, 100, 100, 30); }"));
    table.resize(240, 160);
    table.selectRow(1);
}

// Pixels whose colour differs by more than an anti-aliased edge does: text
// drawn onto a transparent layer first blends its edges a little
// differently (up to about 25 steps of a channel), a wrong or missing glyph
// differs by far more.
int pixels_differing(const QImage& a_in, const QImage& b_in)
{
    constexpr int kEdgeTolerance = 64;
    const QImage a = a_in.convertToFormat(QImage::Format_ARGB32);
    const QImage b = b_in.convertToFormat(QImage::Format_ARGB32);
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int worst = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            count += worst > kEdgeTolerance ? 1 : 0;
        }
    return count;
}

TEST(CachedItemDelegate, DrawsTheSamePictureAndReusesIt)
{
    QTableWidget direct;
    fill_rows(direct);
    QTableWidget cached;
    fill_rows(cached);
    auto* delegate = new CachedItemDelegate(&cached);
    cached.setItemDelegate(delegate);

    const QImage expected = direct.grab().toImage();
    EXPECT_EQ(pixels_differing(cached.grab().toImage(), expected), 0);
    const qsizetype drawn = delegate->cached_count();
    EXPECT_EQ(drawn, 3);
    EXPECT_EQ(pixels_differing(cached.grab().toImage(), expected), 0);
    EXPECT_EQ(delegate->cached_count(), drawn); // the second paint drew nothing new

    // A changed text is drawn anew, not taken from the old picture.
    cached.item(1, 0)->setText(QStringLiteral("✅买水果"));
    direct.item(1, 0)->setText(QStringLiteral("✅买水果"));
    const QImage changed = cached.grab().toImage();
    EXPECT_GT(pixels_differing(changed, expected), 0);
    EXPECT_EQ(pixels_differing(changed, direct.grab().toImage()), 0);
    EXPECT_EQ(delegate->cached_count(), drawn + 1);
}

} // namespace
} // namespace brindle
