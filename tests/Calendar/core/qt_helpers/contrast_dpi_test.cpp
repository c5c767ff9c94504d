#include "Calendar/core/color_contrast.h"
#include "Calendar/core/dpi_scale.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace brindle;

namespace {

QColor grey(int v)
{
    return QColor(v, v, v);
}

TEST(ColorLuminance, MatchesWcagValues)
{
    EXPECT_DOUBLE_EQ(_color_luminance(QColor(255, 255, 255)), 1.0);
    EXPECT_DOUBLE_EQ(_color_luminance(QColor(0, 0, 0)), 0.0);
    EXPECT_NEAR(_color_luminance(grey(128)), 0.2159, 1e-4);
    EXPECT_DOUBLE_EQ(_color_luminance(QColor(255, 0, 0)), 0.2126);
    // 10 takes the straight division, 11 the power branch.
    EXPECT_DOUBLE_EQ(_color_luminance(grey(10)), 10 / 255.0 / 12.92);
    EXPECT_DOUBLE_EQ(_color_luminance(grey(11)), std::pow((11 / 255.0 + 0.055) / 1.055, 2.4));
}

TEST(ContrastText, KeepsPreferredAtRatioThreeElseWhiteOrBlackByLuminance)
{
    struct Case {
        QColor bg;
        QColor preferred;
        const char* expected;
    };
    const Case cases[] = {
        {grey(255), grey(148), "#949494"},      // ratio about 3.03
        {grey(255), grey(149), "#000000"},      // about 2.995: L_bg 1.0 gives black
        {grey(128), grey(119), "#ffffff"},      // ratio 1.13 on L_bg 0.216
        {grey(178), grey(170), "#ffffff"},      // L_bg 0.4452 < 0.45
        {grey(179), grey(170), "#000000"},      // L_bg 0.4508
        {grey(51), QColor(0, 0, 0), "#ffffff"}, // default preferred fails on dark
        {grey(255), QColor(QStringLiteral("#1A2B3C")), "#1a2b3c"},
        {grey(255), QColor(0x11, 0x22, 0x33, 0x80), "#112233"},
        // The background's alpha is not counted either: a see-through skin's
        // colour is judged as if opaque.
        {QColor(0, 0, 0, 5), QColor(255, 255, 255), "#ffffff"},
        {QColor(0xe8, 0xf5, 0xe9, 40), QColor(0, 0, 0), "#000000"},
        {QColor(0x60, 0x60, 0x60, 255), QColor(0, 0, 0), "#000000"}, // 3.34:1 is enough
        {QColor(0x60, 0x60, 0x60, 20), QColor(0, 0, 0), "#000000"},
        {QColor(0x80, 0x80, 0x80, 0), grey(119), "#ffffff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_contrast_text(c.bg, c.preferred), QString::fromLatin1(c.expected))
            << c.bg.name().toStdString() << " / " << c.preferred.name().toStdString();
    EXPECT_EQ(_contrast_text(grey(51)), QStringLiteral("#ffffff"));
}

TEST(DpiScale, FactorFollowsLogicalDpiOnlyWithoutQtScaling)
{
    EXPECT_DOUBLE_EQ(_dpi_scale_for(1.0, 96), 1.0);
    EXPECT_DOUBLE_EQ(_dpi_scale_for(1.0, 120), 1.25);
    EXPECT_DOUBLE_EQ(_dpi_scale_for(1.0, 168), 1.75);
    EXPECT_DOUBLE_EQ(_dpi_scale_for(1.0, 72), 1.0);
    EXPECT_DOUBLE_EQ(_dpi_scale_for(1.0, 288), 3.0);
    EXPECT_DOUBLE_EQ(_dpi_scale_for(1.5, 288), 1.0);
    EXPECT_DOUBLE_EQ(_dpi_scale_for(0.0, 144), 1.5); // a ratio of 0 counts as 1
    EXPECT_DOUBLE_EQ(_dpi_scale_for(1.0, 0.0), 1.0);
    EXPECT_GE(_dpi_scale(), 1.0);
}

TEST(Spx, RoundsHalvesToEven)
{
    EXPECT_EQ(_spx_at(12.5, 1.0), 12);
    EXPECT_EQ(_spx_at(17.5, 1.0), 18);
    EXPECT_EQ(_spx_at(10, 1.25), 12);
    EXPECT_EQ(_spx_at(14, 1.25), 18);
    EXPECT_EQ(_spx_at(9, 1.25), 11);
    EXPECT_EQ(_spx_at(12, 1.25), 15);
    EXPECT_EQ(_spx_at(11, 1.5), 16);
    EXPECT_EQ(_spx_at(13, 1.5), 20);
    EXPECT_EQ(_spx_at(0, 2.0), 0);
    EXPECT_EQ(_spx(14), _spx_at(14, _dpi_scale()));
}

} // namespace

namespace {

QColor with_alpha(const char* name, int alpha)
{
    QColor c(QString::fromLatin1(name));
    c.setAlpha(alpha);
    return c;
}

// A backing laid under one text: the ground kept where its text reads at
// 3:1 over any desktop, thickened where it does not, and moved toward dark or
// light by the text's luma where no thickness is enough.
TEST(ReadableGround, KeepsThickensOrTurnsByTheInksLuma)
{
    struct Case {
        const char* what;
        QColor ground;
        QColor ink;
        bool kept;
    };
    const Case cases[] = {
        {"default window", with_alpha("#f0f0f0", 200), QColor(0, 0, 0), true},
        {"dark window", with_alpha("#2d2d2d", 230), QColor(255, 255, 255), true},
        {"green window, 40 of 255", with_alpha("#e8f5e9", 40), QColor(0, 0, 0), false},
        {"glass window, 5 of 255", with_alpha("#000000", 5), QColor(255, 255, 255), false},
        {"white ink on light green", with_alpha("#79e672", 255), QColor(255, 255, 255), false},
        {"white ink on white box", QColor(255, 255, 255), QColor(255, 255, 255), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double before = _worst_contrast_over_desktops(c.ink, c.ground);
        const QColor got = _readable_ground(c.ground, c.ink);
        EXPECT_EQ(got == c.ground, c.kept) << got.name(QColor::HexArgb).toStdString();
        EXPECT_EQ(before >= 3.0, c.kept) << before;
        EXPECT_GE(_worst_contrast_over_desktops(c.ink, got), 3.0);
        if (!c.kept && c.ground.alpha() < 255 && got.alpha() < 255) {
            // Only about as much thicker as needed: a step less does not
            // read with the room the mend leaves for the screen's rounding.
            QColor thinner = got;
            thinner.setAlpha(got.alpha() - 5);
            EXPECT_LT(_worst_contrast_over_desktops(c.ink, thinner), 3.1);
            EXPECT_EQ(got.rgb(), c.ground.rgb());
        }
    }
    // A light ink darkens its ground toward the lists' dark ground, a dark
    // ink lightens it.
    EXPECT_LT(_color_luminance(_readable_ground(QColor("#79e672"), QColor(255, 255, 255))),
              _color_luminance(QColor("#79e672")));
    EXPECT_GT(_color_luminance(_readable_ground(QColor("#3a3a3a"), QColor(60, 60, 60))),
              _color_luminance(QColor("#3a3a3a")));
}

// Text on a fixed ground: kept where it reads over any desktop; else moved
// toward black on a light ground and toward white on a dark one, only as far
// as needed; a mid ground that only one pole can read takes that pole's way.
TEST(ReadableInk, KeepsOrMovesTowardThePoleThatReads)
{
    struct Case {
        const char* what;
        QColor ink;
        QColor ground;
        double needed;
        bool kept;
        bool darker;
    };
    const Case cases[] = {
        {"black on white", QColor(0, 0, 0), QColor(255, 255, 255), 3.0, true, false},
        {"other-month grey on white", QColor("#a0a0a0"), QColor(255, 255, 255), 3.0, false, true},
        {"festival red on white", QColor("#ff0000"), QColor(255, 255, 255), 3.0, true, false},
        {"hint grey on the light group", QColor("#888888"), QColor("#f5f5f5"), 3.0, true, false},
        {"grey on a dark see-through ground", QColor("#555555"), with_alpha("#2d2d2d", 230), 3.0, false, false},
        {"white on orange today", QColor(255, 255, 255), QColor("#ff9800"), 3.0, false, true},
        {"grey on a thin white over any desktop", QColor("#aaaaaa"), with_alpha("#ffffff", 150), 3.0, false, true},
        {"white on the glass skin over any desktop", QColor(255, 255, 255), with_alpha("#000000", 5), 3.0, false, true},
        {"black on the fresh green window over any desktop", QColor(0, 0, 0), with_alpha("#e8f5e9", 40), 3.0, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QColor got = _readable_ink(c.ink, c.ground, c.needed);
        EXPECT_GE(_worst_contrast_over_desktops(got, c.ground), c.needed) << got.name().toStdString();
        EXPECT_EQ(got == c.ink, c.kept) << got.name().toStdString();
        if (!c.kept)
            EXPECT_EQ(_color_luminance(got) < _color_luminance(c.ink), c.darker) << got.name().toStdString();
    }
    // Only as far as needed: the default grey on white stops near the 3:1 line.
    EXPECT_LT(_contrast_ratio(_readable_ink(QColor("#a0a0a0"), QColor(255, 255, 255)), QColor(255, 255, 255)), 3.3);
}

} // namespace
