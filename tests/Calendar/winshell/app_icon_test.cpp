#include "Calendar/core/atomic_file.h"
#include "Calendar/core/config.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/winshell/app_icon.h"
#include "Calendar/winshell/app_icon_switcher.h"
#include "support/temp_data_dir.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <cerrno>
#include <gtest/gtest.h>

using namespace brindle;

namespace {

void write_icon(const QString& path, const QColor& colour, const char* format = "ICO")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}

QRgb centre_of(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage().pixel(16, 16);
}

class AppIconTest : public ::testing::Test {
protected:
    test::TempDataDir data_;
    QTemporaryDir program_;

    void SetUp() override
    {
        set_icon_sources({program_.path(), false, QString()});
        _custom_icon_path().reset();
        QApplication::setWindowIcon(QIcon());
    }
    void TearDown() override
    {
        set_icon_sources({});
        _custom_icon_path().reset();
    }
    void write_config(const Json& value) { test::write_bytes(config_file(), QByteArray::fromStdString(value.dump())); }
};

TEST_F(AppIconTest, UsableMeansItRendersPixels)
{
    EXPECT_FALSE(_icon_usable(QIcon()));
    // A file that exists but is no image (the program itself) is not usable.
    EXPECT_FALSE(_icon_usable(QIcon(QCoreApplication::applicationFilePath())));
    EXPECT_TRUE(_icon_from_path(QCoreApplication::applicationFilePath()).isNull());
    EXPECT_TRUE(_icon_from_path(QString()).isNull());
    EXPECT_TRUE(_icon_from_path(program_.path()).isNull()); // a folder

    const QString ico = program_.filePath(QStringLiteral("图标.ico"));
    write_icon(ico, Qt::red);
    EXPECT_TRUE(_icon_usable(_icon_from_path(ico)));
    // A picture under a misleading name is read from its bytes.
    const QString png_as_ico = program_.filePath(QStringLiteral("假的.ico"));
    write_icon(png_as_ico, Qt::blue, "PNG");
    EXPECT_TRUE(_icon_usable(_icon_from_path(png_as_ico)));
}

TEST_F(AppIconTest, ASecondLoadOfAnUnchangedFileReusesItsDecodedIcon)
{
    const QString ico = program_.filePath(QStringLiteral("icon.ico"));
    write_icon(ico, Qt::red);
    const QIcon first = _icon_from_path(ico);
    EXPECT_EQ(_icon_from_path(ico).cacheKey(), first.cacheKey());

    // Same name, same size, other pixels: decoded again.
    write_icon(ico, Qt::blue);
    const QIcon rewritten = _icon_from_path(ico);
    EXPECT_NE(rewritten.cacheKey(), first.cacheKey());
    EXPECT_EQ(centre_of(rewritten), QColor(Qt::blue).rgb());
    EXPECT_EQ(centre_of(first), QColor(Qt::red).rgb());
}

TEST_F(AppIconTest, CustomPathIsResolvedTrimmedAndCached)
{
    write_icon(data_.file("icon/mine.ico"), Qt::green);
    write_config({{"app_icon_file", "  icon/mine.ico \t"}});
    EXPECT_EQ(custom_icon_path(), QDir::cleanPath(data_.file("icon/mine.ico")));

    write_config({{"app_icon_file", "icon/later.ico"}});
    _custom_icon_path().reset();
    EXPECT_TRUE(custom_icon_path().isEmpty());
    write_icon(data_.file("icon/later.ico"), Qt::green);
    EXPECT_TRUE(custom_icon_path().isEmpty()); // cached until asked again
    EXPECT_EQ(custom_icon_path(true), QDir::cleanPath(data_.file("icon/later.ico")));

    // A relative value may climb out of the data folder.
    QTemporaryDir elsewhere;
    write_icon(elsewhere.filePath(QStringLiteral("x.ico")), Qt::green);
    write_config({{"app_icon_file", QDir(data_.path()).relativeFilePath(elsewhere.filePath("x.ico")).toStdString()}});
    EXPECT_EQ(custom_icon_path(true), QDir::cleanPath(elsewhere.filePath(QStringLiteral("x.ico"))));
}

TEST_F(AppIconTest, LoaderOrderAndUnusableCustomIcon)
{
    EXPECT_TRUE(_load_app_icon().isNull()); // nothing anywhere

    write_icon(program_.filePath(QStringLiteral("icon.ico")), Qt::blue);
    EXPECT_EQ(centre_of(_load_app_icon()), QColor(Qt::blue).rgb());
    write_icon(program_.filePath(QStringLiteral("图标.ico")), Qt::red);
    EXPECT_EQ(centre_of(_load_app_icon()), QColor(Qt::red).rgb());

    // A custom file that is no image: skipped, the cache emptied, the key kept.
    test::write_bytes(data_.file("bad.ico"), "not an icon");
    write_config({{"app_icon_file", "bad.ico"}});
    EXPECT_EQ(custom_icon_path(true), QDir::cleanPath(data_.file("bad.ico")));
    EXPECT_EQ(centre_of(_load_app_icon()), QColor(Qt::red).rgb());
    EXPECT_EQ(_custom_icon_path(), std::optional<QString>(QString()));
    EXPECT_EQ(load_json(config_file())["app_icon_file"], Json("bad.ico"));

    write_icon(data_.file("good.ico"), Qt::green);
    write_config({{"app_icon_file", "good.ico"}});
    custom_icon_path(true);
    EXPECT_EQ(centre_of(_load_app_icon()), QColor(Qt::green).rgb());
}

TEST_F(AppIconTest, SwitchingTheIconStoresARelativePathAndUpdatesEveryWindow)
{
    Config config;
    QWidget main_window;
    auto* dialog = new QDialog; // another top-level window, hidden
    write_icon(data_.file("icon/pick.ico"), Qt::green);

    EXPECT_TRUE(
        set_app_icon(QStringLiteral("  ") + data_.file("icon/pick.ico") + QStringLiteral(" "), config, &main_window));
    EXPECT_EQ(load_json(config_file())["app_icon_file"], Json("icon/pick.ico"));
    EXPECT_EQ(_custom_icon_path(), std::optional<QString>(QDir::cleanPath(data_.file("icon/pick.ico"))));
    EXPECT_EQ(centre_of(main_window.windowIcon()), QColor(Qt::green).rgb());
    EXPECT_EQ(centre_of(dialog->windowIcon()), QColor(Qt::green).rgb());
    EXPECT_EQ(centre_of(QApplication::windowIcon()), QColor(Qt::green).rgb());
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("BrindleCalendar.App"));

    QTemporaryDir elsewhere;
    write_icon(elsewhere.filePath(QStringLiteral("far.ico")), Qt::blue);
    EXPECT_TRUE(set_app_icon(elsewhere.filePath(QStringLiteral("far.ico")), config, &main_window));
    const QString stored = QString::fromStdString(load_json(config_file())["app_icon_file"].get<std::string>());
    EXPECT_TRUE(stored.startsWith(QStringLiteral("../"))) << stored.toStdString();

    // Not an image: refused, nothing changes.
    test::write_bytes(data_.file("bad.ico"), "no");
    EXPECT_FALSE(set_app_icon(data_.file("bad.ico"), config, &main_window));
    EXPECT_EQ(load_json(config_file())["app_icon_file"], Json(stored.toStdString()));
    EXPECT_EQ(centre_of(main_window.windowIcon()), QColor(Qt::blue).rgb());

    // Reset with no built-in icon anywhere: emptied, windows keep theirs.
    EXPECT_TRUE(set_app_icon(QStringLiteral("   "), config, &main_window));
    EXPECT_EQ(load_json(config_file())["app_icon_file"], Json(""));
    EXPECT_EQ(_custom_icon_path(), std::optional<QString>(QString()));
    EXPECT_EQ(centre_of(main_window.windowIcon()), QColor(Qt::blue).rgb());
    delete dialog;
}

// The save comes last: when config.json cannot be written the new icon is
// already on the windows, and the failure reaches the caller to tell.
TEST_F(AppIconTest, AnIconWhoseChoiceCannotBeSavedIsShownAndTheFailureThrown)
{
    Config config;
    QWidget main_window;
    write_icon(data_.file("icon/pick.ico"), Qt::green);
    _set_atomic_write_fault([](AtomicWriteStep step) { return step == AtomicWriteStep::rename ? ENOSPC : 0; });
    EXPECT_THROW(set_app_icon(data_.file("icon/pick.ico"), config, &main_window), FileWriteError);
    _set_atomic_write_fault({});
    EXPECT_EQ(centre_of(main_window.windowIcon()), QColor(Qt::green).rgb());
    EXPECT_FALSE(QFile::exists(config_file()));
}

} // namespace
