// Rows drawn from the delegate's pictures look like rows drawn directly, and
// repaints of unchanged rows reuse the pictures; rows sized through its kept
// sizes get the heights of rows sized directly, each distinct cell measured
// once, and a restyle measures anew.
#include "Calendar/app/cached_item_delegate.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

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

// Rows as the right panel's reminder list has them: the same mark texts over
// and over, one-line and two-line date cells, short and wrapping titles.
void fill_reminder_rows(QTableWidget& table, int rows)
{
    table.setColumnCount(3);
    table.setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        table.setItem(r, 0, new QTableWidgetItem(r % 3 == 2 ? QStringLiteral("❌18:00") : QStringLiteral("✅08:00")));
        table.setItem(r, 1,
                      new QTableWidgetItem(r % 5 == 1
                                               ? QStringLiteral("每周例会与项目进度同步，记得带上会议纪要 %1").arg(r)
                                               : QStringLiteral("喝水 %1").arg(r)));
        table.setItem(
            r, 2,
            new QTableWidgetItem(r % 4 == 3 ? QStringLiteral("2026-12-01\n2027-12-31") : QStringLiteral("2026-12-01")));
    }
    table.setColumnWidth(0, 80);
    table.setColumnWidth(1, 120);
    table.setColumnWidth(2, 100);
}

std::vector<int> row_heights(const QTableWidget& table)
{
    std::vector<int> heights;
    for (int r = 0; r < table.rowCount(); ++r)
        heights.push_back(table.rowHeight(r));
    return heights;
}

TEST(CachedItemDelegate, SizesRowsAsTheStyleDoesMeasuringEachCellOnce)
{
    constexpr int kRows = 40;
    QWidget direct_parent;
    QWidget cached_parent;
    QTableWidget direct(&direct_parent);
    fill_reminder_rows(direct, kRows);
    QTableWidget cached(&cached_parent);
    fill_reminder_rows(cached, kRows);
    auto* delegate = new CachedItemDelegate(&cached);
    cached.setItemDelegate(delegate);

    direct.resizeRowsToContents();
    cached.resizeRowsToContents();
    const std::vector<int> expected = row_heights(direct);
    ASSERT_GT(*std::max_element(expected.begin(), expected.end()), *std::min_element(expected.begin(), expected.end()))
        << "the fixture is meant to hold rows of different heights";
    EXPECT_EQ(row_heights(cached), expected);
    // Two mark texts, 40 titles, two date texts.
    EXPECT_EQ(delegate->measured_count(), 2 + kRows + 2);

    // The same rows sized again measure nothing new.
    for (int r = 0; r < kRows; ++r)
        cached.setRowHeight(r, 5);
    cached.resizeRowsToContents();
    EXPECT_EQ(row_heights(cached), expected);
    EXPECT_EQ(delegate->measured_count(), 2 + kRows + 2);

    // A sheet set above the table gives the cells room of their own: the
    // rows are measured anew, as the style measures them.
    const QString padded = QStringLiteral("QTableWidget::item { padding: 9px; }");
    direct_parent.setStyleSheet(padded);
    cached_parent.setStyleSheet(padded);
    direct.resizeRowsToContents();
    cached.resizeRowsToContents();
    const std::vector<int> padded_heights = row_heights(direct);
    ASSERT_NE(padded_heights, expected);
    EXPECT_EQ(row_heights(cached), padded_heights);

    // So does a new font.
    QFont larger = cached.font();
    larger.setPointSize(larger.pointSize() + 6);
    direct.setFont(larger);
    cached.setFont(larger);
    direct.resizeRowsToContents();
    cached.resizeRowsToContents();
    ASSERT_NE(row_heights(direct), padded_heights);
    EXPECT_EQ(row_heights(cached), row_heights(direct));
}

// The delegate watches its view for restyles only: the view's own keys reach it.
TEST(CachedItemDelegate, LeavesTheViewsKeysToTheView)
{
    QTableWidget table;
    fill_reminder_rows(table, 3);
    table.setItemDelegate(new CachedItemDelegate(&table));
    table.setCurrentCell(0, 0);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&table, &tab);
    EXPECT_EQ(table.currentColumn(), 1);
}

} // namespace
} // namespace brindle
