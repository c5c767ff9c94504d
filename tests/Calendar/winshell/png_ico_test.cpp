// The .ico reader for PNG entries: the same pictures Qt's reader gives, and
// no answer for anything it does not fully understand.
#include "Calendar/winshell/ico_file.h"
#include "Calendar/winshell/png_ico.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace brindle;

namespace {

QImage gradient_square(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgba(x * 255 / side, y * 255 / side, 90, (x + y) % 2 ? 255 : 128));
    return image;
}

QImage qt_ico_entry(const QByteArray& ico, int index)
{
    QBuffer buffer;
    buffer.setData(ico);
    QImageReader reader(&buffer, "ico");
    reader.jumpToImage(index);
    // Through a pixmap, as an icon holds it.
    return QPixmap::fromImage(reader.read()).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(PngIco, EntriesMatchQtsReaderSizeForSize)
{
    const QList<int> sides{16, 32, 48, 256};
    QList<QImage> images;
    for (const int side : sides)
        images << gradient_square(side);
    const QByteArray ico = ico_file_bytes(images);

    const std::optional<QIcon> icon = icon_from_png_ico(ico);
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->availableSizes().size(), sides.size());
    for (int i = 0; i < sides.size(); ++i) {
        const QSize size(sides[i], sides[i]);
        EXPECT_EQ(icon->availableSizes()[i], size);
        const QImage ours = icon->pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(ours, qt_ico_entry(ico, i)) << sides[i];
    }
}

TEST(PngIco, AnswersEveryRequestAsAnIconOfTheDecodedPixmaps)
{
    const QList<int> sides{16, 32, 48, 256};
    QList<QImage> images;
    for (const int side : sides)
        images << gradient_square(side);
    const QByteArray ico = ico_file_bytes(images);
    QIcon eager;
    for (int i = 0; i < sides.size(); ++i)
        eager.addPixmap(QPixmap::fromImage(qt_ico_entry(ico, i)));

    const std::optional<QIcon> lazy = icon_from_png_ico(ico);
    ASSERT_TRUE(lazy);
    EXPECT_FALSE(lazy->isNull());
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
        for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
            EXPECT_EQ(lazy->availableSizes(mode, state), eager.availableSizes(mode, state)) << mode << state;
            for (const int side : {8, 16, 20, 32, 40, 48, 100, 256, 300}) {
                const QSize asked(side, side);
                EXPECT_EQ(lazy->actualSize(asked, mode, state), eager.actualSize(asked, mode, state)) << side;
            }
        }
    for (const int side : {16, 20, 40, 256}) {
        const QSize asked(side, side);
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
            EXPECT_EQ(lazy->pixmap(asked, mode).toImage(), eager.pixmap(asked, mode).toImage()) << side << mode;
    }
    QImage painted_lazy(64, 40, QImage::Format_ARGB32_Premultiplied);
    QImage painted_eager = painted_lazy;
    painted_lazy.fill(Qt::white);
    painted_eager.fill(Qt::white);
    {
        QPainter on_lazy(&painted_lazy);
        lazy->paint(&on_lazy, QRect(2, 3, 60, 30));
        QPainter on_eager(&painted_eager);
        eager.paint(&on_eager, QRect(2, 3, 60, 30));
    }
    EXPECT_EQ(painted_lazy, painted_eager);
}

TEST(PngIco, LeavesAnythingElseToQtsReader)
{
    const QByteArray ico = ico_file_bytes({gradient_square(32)});
    EXPECT_FALSE(icon_from_png_ico(QByteArray()));
    EXPECT_FALSE(icon_from_png_ico(ico.left(5)));              // header cut short
    EXPECT_FALSE(icon_from_png_ico(ico.left(6 + 15)));         // directory cut short
    EXPECT_FALSE(icon_from_png_ico(ico.left(ico.size() - 1))); // entry cut short

    QByteArray cursor = ico;
    cursor[2] = 2; // a cursor file, not an icon
    EXPECT_FALSE(icon_from_png_ico(cursor));

    QByteArray far_offset = ico;
    far_offset[6 + 12 + 3] = char(0x7f); // entry offset past the end
    EXPECT_FALSE(icon_from_png_ico(far_offset));

    // Classic bitmap entries, as Qt's own writer stores them.
    QByteArray bitmap_ico;
    QBuffer buffer(&bitmap_ico);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(gradient_square(32).save(&buffer, "ICO"));
    EXPECT_FALSE(icon_from_png_ico(bitmap_ico));

    QByteArray not_png = ico;
    not_png[6 + 16 + 1] = 'Q'; // the entry's signature
    EXPECT_FALSE(icon_from_png_ico(not_png));
}

} // namespace
