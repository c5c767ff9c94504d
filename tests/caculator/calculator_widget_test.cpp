#include "caculator/calc_display.h"
#include "caculator/calc_display_fit.h"
#include "caculator/calculator_widget.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace brindle {
namespace {

TEST(CalculatorWidget, KeypadGeometryAndRootKey)
{
    CalculatorWidget w;
    w.resize(432, 500);
    w.show();
    EXPECT_EQ(w.width(), 432);
    EXPECT_EQ(w.state().display->width(), 432);
    EXPECT_EQ(w.state().display->text(), QStringLiteral("0"));
    EXPECT_EQ(w.state().display_pt, 14);

    const QList<QPushButton*> keys = w.findChildren<QPushButton*>();
    ASSERT_EQ(keys.size(), 28);
    auto* grid = w.findChild<QGridLayout*>();
    ASSERT_TRUE(grid);
    QPushButton* root_key = qobject_cast<QPushButton*>(grid->itemAtPosition(1, 1)->widget());
    ASSERT_TRUE(root_key);
    EXPECT_TRUE(root_key->text().isEmpty());
    EXPECT_GE(root_key->iconSize().width(), 8);
    EXPECT_GE(root_key->iconSize().height(), 8);
    const QPixmap pm = CalculatorWidget::_make_root_pixmap();
    EXPECT_EQ(pm.size(), root_key->iconSize());
    const int col_w = grid->itemAtPosition(2, 0)->widget()->width();
    for (int c = 1; c < 4; ++c)
        EXPECT_NEAR(grid->itemAtPosition(2, c)->widget()->width(), col_w, 1);
    for (QPushButton* k : keys)
        EXPECT_GE(k->height(), 47);
    auto label_at = [&](int r, int c) {
        return qobject_cast<QPushButton*>(grid->itemAtPosition(r, c)->widget())->text();
    };
    EXPECT_EQ(label_at(0, 3), QStringLiteral("π"));
    EXPECT_EQ(label_at(2, 3), QStringLiteral("÷"));
    EXPECT_EQ(label_at(6, 3), QStringLiteral("="));
}

TEST(CalculatorWidget, ClicksAndKeysReachTheSession)
{
    CalculatorWidget w;
    w.show();
    auto* grid = w.findChild<QGridLayout*>();
    auto click = [&](int r, int c) { QTest::mouseClick(grid->itemAtPosition(r, c)->widget(), Qt::LeftButton); };
    click(4, 0); // 1
    click(2, 3); // ÷
    click(4, 2); // 3
    click(6, 3); // =
    EXPECT_EQ(w.state().display->text(), QStringLiteral("0.3333333333"));
    QTest::keyClicks(&w, QStringLiteral("27"));
    click(1, 1); // root
    EXPECT_EQ(w.state().display->text(), QStringLiteral("请输入 y，然后按 ="));
    QTest::keyClick(&w, Qt::Key_3, Qt::NoModifier);
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(w.state().display->text(), QStringLiteral("3"));
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(w.state().display->text(), QStringLiteral("0"));
}

TEST(CalculatorWidget, DisplayFontFollowsTheTextWidth)
{
    EXPECT_EQ(calc_display_point_size(14, 404, 500), 11);
    EXPECT_EQ(calc_display_point_size(8, 404, 900), 8);
    EXPECT_EQ(calc_display_point_size(9, 404, 5000), 8);
    EXPECT_EQ(calc_display_point_size(11, 404, 363), 14);
    EXPECT_EQ(calc_display_point_size(11, 404, 380), 11);
    EXPECT_EQ(calc_display_point_size(14, 404, 300), 14);

    CalculatorWidget w;
    w.show();
    QTest::keyClicks(&w, QString(60, QLatin1Char('9')));
    EXPECT_LT(w.state().display_pt, 14);
    EXPECT_GE(w.state().display_pt, 8);
    EXPECT_EQ(w.state().display->font().pointSize(), w.state().display_pt);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(w.state().display_pt, 14);
}

// A result too wide even at the smallest size shows its beginning and an
// ellipsis, never a cut-off start; copying takes the whole value.
TEST(CalculatorWidget, ResultPastTheSmallestSizeShowsItsBeginningAndCopiesWhole)
{
    const QString whole = QStringLiteral("1606938044258990275541962092341162602522202993782792835301376");
    CalculatorWidget w;
    w.show();
    QTest::keyClicks(&w, QStringLiteral("2**200"));
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(w.state().display->value(), whole);
    EXPECT_EQ(w.state().display_pt, kCalcDisplayMinPt);
    const QString shown = w.state().display->text();
    ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(whole.startsWith(shown.chopped(1)));
    EXPECT_LT(w.state().display->fontMetrics().horizontalAdvance(shown), w.state().display->width() - 28);

    QGuiApplication::clipboard()->clear();
    QTest::keyClick(w.state().display, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), whole);
    QGuiApplication::clipboard()->clear();
    ASSERT_EQ(w.state().display->actions().size(), 1);
    w.state().display->actions().first()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), whole);

    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(w.state().display->text(), QStringLiteral("0"));
    EXPECT_EQ(w.state().display->value(), QStringLiteral("0"));
}

} // namespace
} // namespace brindle
