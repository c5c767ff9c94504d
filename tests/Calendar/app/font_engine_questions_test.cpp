// The questions asked ahead are the very ones Qt asks when it makes a font
// engine: the engine made afterwards finds every answer in the process memo.
#include "platform/font_engine_questions.h"

#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace brindle {
namespace {

int height_of(const QString& family, int pixel_size, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    return QFontMetrics(font).height();
}

TEST(FontEngineQuestions, AnEngineMadeAfterwardsAsksFontconfigNothing)
{
    const QString family = QStringLiteral("DejaVu Sans");
    // An engine of the family, so that the memo knows its face.
    ASSERT_GT(height_of(family, 13, false), 0);

    ask_engine_questions_for({{29, FC_WEIGHT_BOLD, FC_SLANT_ROMAN}, {27, FC_WEIGHT_REGULAR, FC_SLANT_ROMAN}});
    FontMatchMemo& memo = FontMatchMemo::process_memo();
    const std::size_t asked = memo.searches();
    EXPECT_GT(height_of(family, 29, true), 0);
    EXPECT_GT(height_of(family, 27, false), 0);
    EXPECT_EQ(memo.searches(), asked);

    // A size nobody asked about goes to fontconfig.
    EXPECT_GT(height_of(family, 31, true), 0);
    EXPECT_GT(memo.searches(), asked);
}

TEST(FontEngineQuestions, AFamilyFindsItsFaceOfTheNearestWeight)
{
    const auto regular = face_of_family("DejaVu Sans", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN);
    const auto bold = face_of_family("DejaVu Sans", FC_WEIGHT_BLACK, FC_SLANT_ROMAN);
    ASSERT_TRUE(regular && bold);
    EXPECT_NE(regular->file, bold->file);
    EXPECT_NE(bold->file.find("Bold"), std::string::npos) << bold->file;
    EXPECT_EQ(regular->family, "DejaVu Sans");
    EXPECT_FALSE(face_of_family("No Such Family Anywhere", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN));
}

} // namespace
} // namespace brindle
