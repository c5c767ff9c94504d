// A face opened ahead goes to the first FT_New_Face of its file, only to a
// library set up alike, and text drawn through it is the text drawn through
// a face opened by the drawing thread itself.
#include "platform/prepared_font_faces.h"

#include FT_DRIVER_H
#include FT_MODULE_H

#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <thread>

namespace brindle {
namespace {

const char* const kLatinFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf";
// Files no other start-up step of the test process prepares.
const char* const kCjkFile = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc";

struct Library {
    explicit Library(bool darkened_stems)
    {
        FT_Init_FreeType(&library);
        FT_Bool no_darkening = !darkened_stems;
        FT_Property_Set(library, "cff", "no-stem-darkening", &no_darkening);
    }
    ~Library() { FT_Done_FreeType(library); }
    FT_Library library = nullptr;
};

TEST(PreparedFontFaces, TheFirstAskerOfTheFileTakesThePreparedFace)
{
    // Other tests' start-ups may leave faces of other files waiting.
    PreparedFontFaces& faces = PreparedFontFaces::process_faces();
    const std::size_t before = faces.waiting();
    faces.prepare(kLatinFile, 0);
    ASSERT_EQ(faces.waiting(), before + 1);

    // Drivers set otherwise than the collection's: the asker opens its own.
    {
        const Library other(false);
        FT_Face own = nullptr;
        ASSERT_EQ(FT_New_Face(other.library, kLatinFile, 0, &own), FT_Err_Ok);
        EXPECT_EQ(own->glyph->library, other.library);
        EXPECT_EQ(faces.waiting(), before + 1);
        FT_Done_Face(own);
    }

    const Library asker(true);
    FT_Face taken = nullptr;
    ASSERT_EQ(FT_New_Face(asker.library, kLatinFile, 0, &taken), FT_Err_Ok);
    EXPECT_NE(taken->glyph->library, asker.library);
    EXPECT_EQ(faces.waiting(), before);
    EXPECT_EQ(FT_Set_Pixel_Sizes(taken, 0, 16), FT_Err_Ok);
    EXPECT_EQ(FT_Load_Char(taken, 'A', FT_LOAD_RENDER), FT_Err_Ok);
    EXPECT_GT(taken->glyph->bitmap.width, 0u);

    // The next asker, and a file never prepared, get faces of their own.
    FT_Face second = nullptr;
    ASSERT_EQ(FT_New_Face(asker.library, kLatinFile, 0, &second), FT_Err_Ok);
    EXPECT_EQ(second->glyph->library, asker.library);
    EXPECT_NE(FT_New_Face(asker.library, "/no/such/font.ttf", 0, &second), FT_Err_Ok);

    EXPECT_EQ(FT_Done_Face(taken), FT_Err_Ok);
    faces.prepare(kLatinFile, 0);
    EXPECT_EQ(faces.waiting(), before) << "a file's face is prepared once";
}

QImage text_drawn_on_a_new_thread()
{
    QImage image(240, 40, QImage::Format_ARGB32_Premultiplied);
    std::thread([&image] {
        image.fill(Qt::white);
        QFont font(QStringLiteral("Noto Serif CJK JP"));
        font.setPixelSize(19);
        font.setBold(true);
        QPainter painter(&image);
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("腊月初八 冬至"));
    }).join();
    return image;
}

TEST(PreparedFontFaces, TextDrawnThroughATakenFaceIsTheSame)
{
    const QImage own = text_drawn_on_a_new_thread();
    PreparedFontFaces& faces = PreparedFontFaces::process_faces();
    const std::size_t before = faces.waiting();
    faces.prepare(kCjkFile, 0);
    ASSERT_EQ(faces.waiting(), before + 1);
    const QImage through_taken = text_drawn_on_a_new_thread();
    EXPECT_EQ(faces.waiting(), before) << "the drawing thread's engine took the face";
    EXPECT_EQ(own, through_taken);
}

TEST(PreparedFontFaces, UnclaimedFacesAreReleased)
{
    PreparedFontFaces faces;
    faces.prepare("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 0);
    faces.prepare("/no/such/font.ttf", 0);
    EXPECT_EQ(faces.waiting(), 1u);
    faces.release_unclaimed();
    EXPECT_EQ(faces.waiting(), 0u);
}

} // namespace
} // namespace brindle
