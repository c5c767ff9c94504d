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
const char* const kSerifBoldItalicFile = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf";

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

struct DrawnText {
    const char* file;
    const char* family;
    bool italic;
    const char* text;
};

QImage text_drawn_on_a_new_thread(const DrawnText& drawn)
{
    QImage image(240, 40, QImage::Format_ARGB32_Premultiplied);
    std::thread([&image, &drawn] {
        image.fill(Qt::white);
        QFont font(QString::fromLatin1(drawn.family));
        font.setPixelSize(19);
        font.setBold(true);
        font.setItalic(drawn.italic);
        QPainter painter(&image);
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::fromUtf8(drawn.text));
    }).join();
    return image;
}

// A CFF face, and a TrueType face that the auto-hinter hints (it was
// started on the face ahead).
TEST(PreparedFontFaces, TextDrawnThroughATakenFaceIsTheSame)
{
    const DrawnText cases[] = {
        {kCjkFile, "Noto Serif CJK JP", false, "腊月初八 冬至"},
        {kSerifBoldItalicFile, "DejaVu Serif", true, "Wavy Ta fi 2026"},
    };
    for (const DrawnText& drawn : cases) {
        const QImage own = text_drawn_on_a_new_thread(drawn);
        PreparedFontFaces& faces = PreparedFontFaces::process_faces();
        const std::size_t before = faces.waiting();
        faces.prepare(drawn.file, 0);
        ASSERT_EQ(faces.waiting(), before + 1) << drawn.file;
        const QImage through_taken = text_drawn_on_a_new_thread(drawn);
        EXPECT_EQ(faces.waiting(), before) << "the drawing thread's engine took the face of " << drawn.file;
        EXPECT_EQ(own, through_taken) << drawn.file;
    }
}

TEST(PreparedFontFaces, TrueTypeFacesComeWithTheAutoHinterStarted)
{
    PreparedFontFaces faces;
    faces.prepare(kLatinFile, 0);
    const Library asker(true);
    FT_Face face = faces.take(asker.library, kLatinFile, 0);
    ASSERT_NE(face, nullptr);
    EXPECT_NE(face->autohint.data, nullptr);
    EXPECT_TRUE(faces.close_if_own(face));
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
