// Every thread's engines for a font file get the file's one HarfBuzz face,
// text shaped through it is the text shaped through a face of the thread's
// own, and faces Qt would set up otherwise are not shared.
#include "platform/shared_layout_faces.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <thread>

namespace brindle {
namespace {

struct PlainLibrary {
    PlainLibrary() { FT_Init_FreeType(&library); }
    ~PlainLibrary() { FT_Done_FreeType(library); }
    FT_Library library = nullptr;
};

// Kerned Latin (GPOS) and CJK with its variant forms (GSUB), in families no
// other test of this process draws with.
QImage text_drawn_on_a_new_thread(bool sharing)
{
    QImage image(320, 80, QImage::Format_ARGB32_Premultiplied);
    std::thread([&image, sharing] {
        SharedLayoutFaces::set_sharing_on_this_thread(sharing);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont latin(QStringLiteral("DejaVu Serif"));
        latin.setPixelSize(21);
        painter.setFont(latin);
        painter.drawText(QRect(0, 0, 320, 40), Qt::AlignCenter, QStringLiteral("AVAWAY To Ty"));
        QFont cjk(QStringLiteral("Noto Sans CJK KR"));
        cjk.setPixelSize(19);
        painter.setFont(cjk);
        painter.drawText(QRect(0, 40, 320, 40), Qt::AlignCenter, QStringLiteral("腊月初八 冬至 元旦"));
    }).join();
    return image;
}

TEST(SharedLayoutFaces, ThreadsShapeThroughTheFilesOneFaceAndDrawTheSame)
{
    const std::size_t handed_before = SharedLayoutFaces::hand_outs();
    const QImage own = text_drawn_on_a_new_thread(false);
    EXPECT_EQ(SharedLayoutFaces::hand_outs(), handed_before) << "sharing is off on that thread";

    const QImage shared = text_drawn_on_a_new_thread(true);
    const std::size_t handed_once = SharedLayoutFaces::hand_outs();
    EXPECT_GE(handed_once, handed_before + 2) << "both files' engines took the shared face";
    EXPECT_EQ(own, shared);

    const std::size_t made = SharedLayoutFaces::faces_made();
    EXPECT_EQ(text_drawn_on_a_new_thread(true), own);
    EXPECT_GT(SharedLayoutFaces::hand_outs(), handed_once);
    EXPECT_EQ(SharedLayoutFaces::faces_made(), made) << "a later thread is given the faces already made";
}

TEST(SharedLayoutFaces, OnlyScalableFacesOpenedFromAFileAreShared)
{
    const PlainLibrary ft;
    const char* const latin_file = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
    FT_Face first = nullptr;
    FT_Face second = nullptr;
    ASSERT_EQ(FT_New_Face(ft.library, latin_file, 0, &first), FT_Err_Ok);
    ASSERT_EQ(FT_New_Face(ft.library, latin_file, 0, &second), FT_Err_Ok);
    hb_face_t* a = SharedLayoutFaces::shared_for(first);
    hb_face_t* b = SharedLayoutFaces::shared_for(second);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(hb_face_get_upem(a), first->units_per_EM);
    EXPECT_EQ(hb_face_get_glyph_count(a), unsigned(first->num_glyphs));
    hb_face_destroy(a);
    hb_face_destroy(b);
    FT_Done_Face(second);
    FT_Done_Face(first);
    EXPECT_EQ(SharedLayoutFaces::shared_for(first), nullptr) << "a closed face is forgotten";

    // Qt measures a bitmap face in its strike's units, not the file's.
    FT_Face bitmap = nullptr;
    ASSERT_EQ(FT_New_Face(ft.library, "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", 0, &bitmap), FT_Err_Ok);
    ASSERT_FALSE(FT_IS_SCALABLE(bitmap));
    EXPECT_EQ(SharedLayoutFaces::shared_for(bitmap), nullptr);
    FT_Done_Face(bitmap);

    // A face made from memory has no file to share.
    QFile file(QString::fromLatin1(latin_file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    FT_Face in_memory = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(ft.library, reinterpret_cast<const FT_Byte*>(bytes.constData()), FT_Long(bytes.size()),
                                 0, &in_memory),
              FT_Err_Ok);
    EXPECT_EQ(SharedLayoutFaces::shared_for(in_memory), nullptr);
    FT_Done_Face(in_memory);
}

} // namespace
} // namespace brindle
