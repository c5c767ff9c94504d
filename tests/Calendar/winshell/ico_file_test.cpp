// The program's own icon: its drawing rendered into an .ico that the icon
// loader accepts, and the icon file the build puts beside the program.
#include "Calendar/winshell/app_icon.h"
#include "Calendar/winshell/ico_file.h"

#include <QFile>
#include <QImageReader>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace brindle;

namespace {

const QString kDrawing = QStringLiteral(BRINDLE_SOURCE_DIR "/src/Calendar/resources/app_icon.svg");
const QList<int> kSizes{16, 24, 32, 48, 64, 128, 256};

// The sizes an .ico file holds, in file order, as Qt's reader sees them.
QList<int> sizes_in(const QString& path)
{
    QList<int> sizes;
    QImageReader reader(path, "ico");
    for (int i = 0; i < reader.imageCount(); ++i) {
        reader.jumpToImage(i);
        const QImage image = reader.read();
        EXPECT_EQ(image.width(), image.height());
        sizes << image.width();
    }
    return sizes;
}

TEST(IcoFile, DrawingBecomesAnIconTheLoaderAcceptsUnderTheChineseName)
{
    QSvgRenderer drawing(kDrawing);
    ASSERT_TRUE(drawing.isValid());
    const QList<QImage> images = render_icon_sizes(drawing, kSizes);

    QTemporaryDir program;
    const QString path = program.filePath(QStringLiteral("图标.ico"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ico_file_bytes(images));
    file.close();
    EXPECT_EQ(sizes_in(path), kSizes);

    set_icon_sources({program.path(), false, QString()});
    _custom_icon_path() = QString();
    const QIcon icon = _load_app_icon();
    set_icon_sources({});
    _custom_icon_path().reset();
    ASSERT_TRUE(_icon_usable(icon));

    // A page, not a blank: red header at the top, white body, clear corners.
    const QImage at32 = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(at32.pixel(0, 31)), 0);
    const QColor header = at32.pixelColor(16, 9);
    EXPECT_GT(header.red(), 180);
    EXPECT_LT(header.green(), 120);
    const QColor body = at32.pixelColor(5, 18);
    EXPECT_GT(body.lightness(), 200);
}

TEST(IcoFile, RefusesWhatTheContainerCannotHold)
{
    EXPECT_THROW(ico_file_bytes({}), std::invalid_argument);
    EXPECT_THROW(ico_file_bytes({QImage(32, 16, QImage::Format_ARGB32)}), std::invalid_argument);
    EXPECT_THROW(ico_file_bytes({QImage(512, 512, QImage::Format_ARGB32)}), std::invalid_argument);
}

TEST(IcoFile, TheBuildPutsTheIconBesideTheProgram)
{
    const QString path = QStringLiteral(BRINDLE_BINARY_DIR "/bin/icon.ico");
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(sizes_in(path), kSizes);
    EXPECT_TRUE(_icon_usable(_icon_from_path(path)));
}

} // namespace
