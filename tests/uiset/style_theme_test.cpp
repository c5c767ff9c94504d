#include "stand_in_window.h"
#include "uiset/setting_values.h"
#include "uiset/style_settings_theme.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

using namespace brindle;
using namespace brindle::test;

TEST(DarkMode, SchemeWinsOverPaletteAndPaletteDecidesAtLightness128)
{
    EXPECT_TRUE(_ui_dark_mode_from(UiColorScheme::Dark, QColor(255, 255, 255)));
    EXPECT_FALSE(_ui_dark_mode_from(UiColorScheme::Light, QColor(0, 0, 0)));
    EXPECT_TRUE(_ui_dark_mode_from(std::nullopt, QColor(127, 127, 127)));
    EXPECT_FALSE(_ui_dark_mode_from(std::nullopt, QColor(128, 128, 128)));
    EXPECT_FALSE(_ui_dark_mode_from(std::nullopt, std::nullopt));
}

TEST(DarkMode, ADarkApplicationPaletteGivesTheDarkTable)
{
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
    QApplication::setPalette(dark);
    EXPECT_TRUE(_ui_dark_mode());
    EXPECT_EQ(_style_settings_theme().at("box_bg"), QStringLiteral("#2d2d31"));
    QPalette light = saved;
    light.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
    QApplication::setPalette(light);
    EXPECT_FALSE(_ui_dark_mode());
    EXPECT_EQ(_style_settings_theme().at("box_bg"), QStringLiteral("#f5f5f5"));
    QApplication::setPalette(saved);
}

TEST(StyleSettingsThemeTable, CopiesAreIndependent)
{
    StyleSettingsTheme a = _style_settings_theme();
    a["text"] = QStringLiteral("#123456");
    EXPECT_NE(_style_settings_theme().at("text"), QStringLiteral("#123456"));
    EXPECT_EQ(a.size(), 10u);
}

TEST(StyleSettingsThemeTable, GroupBoxSheetFromTheLightTable)
{
    const QString qss = _style_groupbox_qss(light_style_settings_theme());
    EXPECT_TRUE(
        qss.startsWith(QStringLiteral("\n            QGroupBox {\n                background-color: #f5f5f5;\n")));
    EXPECT_TRUE(qss.contains(QStringLiteral("border: 1px solid #cccccc;")));
    EXPECT_EQ(qss.count(QStringLiteral("color: #000000;")), 3);
    EXPECT_TRUE(qss.endsWith(QStringLiteral("}\n            ")));
    EXPECT_EQ(qss.count(QLatin1Char('\n')), 18);
}

TEST(SettingValues, LooseAndStrictIntegers)
{
    EXPECT_EQ(loose_int(Json(30.9)), 30);
    EXPECT_EQ(loose_int(Json(" 40 ")), 40);
    EXPECT_EQ(loose_int(Json("30.5")), std::nullopt);
    EXPECT_EQ(loose_int(Json("4a")), std::nullopt);
    EXPECT_EQ(loose_int(Json()), std::nullopt);
    EXPECT_EQ(loose_int(Json::array({1})), std::nullopt);
    EXPECT_EQ(strict_int(Json(200), "k"), 200);
    EXPECT_THROW(strict_int(Json("200"), "k"), std::runtime_error);
    EXPECT_THROW(strict_int(Json(2.0), "k"), std::runtime_error);
    EXPECT_EQ(round_half_even(20.5), 20);
    EXPECT_EQ(round_half_even(21.5), 22);
}

TEST(BaseFont, StatusFontWithFallbacks)
{
    StandInWindow win;
    struct Case {
        Json family, size;
        QString want_family;
        int want_size;
    };
    const Case cases[] = {
        {"幼圆", 10, QStringLiteral("幼圆"), 10},    {"幼圆", "12", QStringLiteral("幼圆"), 12},
        {"幼圆", 0, QStringLiteral("幼圆"), 10},     {"幼圆", "", QStringLiteral("幼圆"), 10},
        {"幼圆", "abc", QStringLiteral("幼圆"), 10}, {"", 11, QStringLiteral("Microsoft YaHei"), 11},
    };
    for (const Case& c : cases) {
        win.host_config().put("status_font_family", c.family);
        win.host_config().put("status_font_size", c.size);
        const QFont f = win.ui_->_ui_base_qfont();
        EXPECT_EQ(f.family(), c.want_family) << c.size.dump();
        EXPECT_EQ(f.pointSize(), c.want_size) << c.size.dump();
    }
}
