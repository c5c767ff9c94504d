#include "Calendar/backtest/bt_page_theme.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace brindle;

namespace {

TEST(BtPageTheme, AccentFromTheTitleColour)
{
    EXPECT_EQ(bt_accent_color_name(Json("#1565C0")), "#1565c0");
    EXPECT_EQ(bt_accent_color_name(Json("")), "#000000");
    EXPECT_EQ(bt_accent_color_name(Json("not a colour")), "#000000");
    EXPECT_EQ(bt_accent_color_name(Json(12)), "#000000");
    EXPECT_EQ(bt_accent_color_name(Json()), "#000000");
}

TEST(BtPageTheme, EveryPresentWidgetTakesTheAccent)
{
    QComboBox combo;
    QLineEdit line;
    QPlainTextEdit codes;
    QPushButton run;
    BtThemeWidgets w;
    w.combos = {&combo, nullptr};
    w.lines = {nullptr, &line};
    w.codes = &codes;
    w.run = &run;
    _bt_apply_theme(w, QStringLiteral("#1565c0"));
    EXPECT_TRUE(combo.styleSheet().startsWith(
        "QComboBox{color:#1565c0;background:#fff;}QComboBox QAbstractItemView{color:#1565c0;}"));
    EXPECT_TRUE(line.styleSheet().startsWith("QLineEdit{color:#333;background:#fff;border:1px solid #1565c0;}"));
    EXPECT_TRUE(codes.styleSheet().startsWith("QPlainTextEdit{color:#333;background:#fff;border:1px solid #1565c0;}"));
    EXPECT_TRUE(run.styleSheet().startsWith("QPushButton{padding:6px 14px;border:1px solid #1565c0;border-radius:4px;"
                                            "background-color:transparent;color:#1565c0;} "
                                            "QPushButton:hover{background:rgba(120,130,255,0.15);}"));
    // Shown again after the title colour changed: the new colour replaces the old.
    _bt_apply_theme(w, QStringLiteral("#000000"));
    EXPECT_FALSE(combo.styleSheet().contains("#1565c0"));
}

// A light accent (the dark skins' white title text) keeps its colour; the
// boxes' white ground turns dark instead of showing white on white, and the
// run button, which stands on the window, takes the ink it is given.
TEST(BtPageTheme, ALightAccentGetsADarkBoxGround)
{
    QComboBox combo;
    QPushButton run;
    BtThemeWidgets w;
    w.combos = {&combo};
    w.run = &run;
    _bt_apply_theme(w, QStringLiteral("#ffffff"), QStringLiteral("#000000"));
    EXPECT_TRUE(combo.styleSheet().startsWith("QComboBox{color:#ffffff;background:#2d2d30;}"
                                              "QComboBox QAbstractItemView{color:#ffffff;background:#2d2d30;}"))
        << combo.styleSheet().toStdString();
    EXPECT_TRUE(run.styleSheet().contains("background-color:transparent;color:#000000;}"));
    EXPECT_TRUE(run.styleSheet().contains("border:1px solid #000000;"));
}

} // namespace
