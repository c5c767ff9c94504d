#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/winshell/private_temp_files.h"
#include "Calendar/winshell/shell_thumbnails.h"
#include "Calendar/winshell/thumbnail_cache.h"
#include "Calendar/winshell/video_frame_extractor.h"
#include "Calendar/winshell/video_thumbnails.h"
#include "support/required_tool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace brindle;

namespace {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), saved_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray saved_;
    bool had_;
};

class ThumbnailTest : public ::testing::Test {
protected:
    QTemporaryDir scratch_;
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", scratch_.filePath(QStringLiteral("run")).toUtf8()};
    ScopedEnv cache_{"XDG_CACHE_HOME", scratch_.filePath(QStringLiteral("cache")).toUtf8()};

    void SetUp() override { QDir().mkpath(scratch_.filePath(QStringLiteral("run"))); }

    QString write_file(const QString& name, const QByteArray& bytes)
    {
        const QString path = scratch_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QString fake_ffmpeg(const QString& body)
    {
        const QString dir = scratch_.filePath(QStringLiteral("bin"));
        QDir().mkpath(dir);
        const QString path = write_file(QStringLiteral("bin/ffmpeg"), "#!/bin/sh\n" + body.toUtf8() + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return dir;
    }
};

TEST_F(ThumbnailTest, ShellIconIsTheLargeIconOfExistingPathsOnly)
{
    EXPECT_FALSE(_shell_file_thumbnail(scratch_.filePath(QStringLiteral("missing"))).has_value());
    const auto folder = _shell_file_thumbnail(scratch_.path());
    ASSERT_TRUE(folder.has_value());
    const auto file = _shell_file_thumbnail(write_file(QStringLiteral("a.txt"), "x"), 256);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->size(), QSize(kLargeIconSize, kLargeIconSize)); // not 256
}

TEST_F(ThumbnailTest, BitmapToPngKeepsAlphaAndNeverWritesOnFailure)
{
    const QString out = scratch_.filePath(QStringLiteral("out.png"));
    EXPECT_FALSE(_hbitmap_to_png({0, 4, QByteArray()}, out));
    EXPECT_FALSE(_hbitmap_to_png({4, -1, QByteArray()}, out));
    EXPECT_FALSE(_hbitmap_to_png({2, 2, QByteArray(15, 0)}, out)); // not a whole bitmap
    EXPECT_FALSE(QFile::exists(out));

    write_file(QStringLiteral("out.png"), "old content");
    // Two pixels: opaque blue, half-transparent red (bytes blue, green, red, alpha).
    const QByteArray pixels("\xff\x00\x00\xff\x00\x00\xff\x80", 8);
    ASSERT_TRUE(_hbitmap_to_png({2, 1, pixels}, out));
    const QImage image(out);
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 255, 255));
    EXPECT_EQ(image.pixelColor(1, 0), QColor(255, 0, 0, 128));
}

TEST_F(ThumbnailTest, PreviewFilesLiveInAPrivateFolderUnderUniqueNames)
{
    const QString first = reserve_preview_png(QStringLiteral("brindle_cal_vf_"));
    const QString second = reserve_preview_png(QStringLiteral("brindle_cal_vf_"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("brindle_cal_vf_")));
    EXPECT_EQ(QFileInfo(first).absolutePath(), scratch_.filePath(QStringLiteral("run/brindlecal")));
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(first).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A planted link in the folder's place is refused for the runtime folder.
    QDir(scratch_.filePath(QStringLiteral("run/brindlecal"))).removeRecursively();
    QFile::link(scratch_.path(), scratch_.filePath(QStringLiteral("run/brindlecal")));
    EXPECT_NE(private_temp_dir(), scratch_.filePath(QStringLiteral("run/brindlecal")));
}

TEST_F(ThumbnailTest, DesktopRouteUsesACurrentCachedCoverElseTheIcon)
{
    const QString video = write_file(QStringLiteral("clip.mp4"), "not really a video");
    // No cover: the file's icon.
    const auto icon_png = _video_thumbnail_windows(video);
    ASSERT_TRUE(icon_png.has_value());
    EXPECT_TRUE(QFileInfo(*icon_png).fileName().startsWith(QStringLiteral("brindle_cal_vt_")));
    EXPECT_EQ(QImage(*icon_png).width(), kLargeIconSize);

    QImage cover(320, 180, QImage::Format_RGB32);
    cover.fill(Qt::darkCyan);
    cover.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(QUrl::fromLocalFile(video).toEncoded()));
    cover.setText(QStringLiteral("Thumb::MTime"), QString::number(QFileInfo(video).lastModified().toSecsSinceEpoch()));
    const QString cache_dir = scratch_.filePath(QStringLiteral("cache/thumbnails/large"));
    QDir().mkpath(cache_dir);
    ASSERT_TRUE(cover.save(cache_dir + QLatin1Char('/') + thumbnail_cache_name(video)));
    const auto cover_png = _video_thumbnail_windows(video);
    ASSERT_TRUE(cover_png.has_value());
    EXPECT_EQ(QImage(*cover_png).size(), QSize(320, 180));

    // A cover of an older version of the file is stale.
    cover.setText(QStringLiteral("Thumb::MTime"), QStringLiteral("12345"));
    ASSERT_TRUE(cover.save(cache_dir + QLatin1Char('/') + thumbnail_cache_name(video)));
    EXPECT_FALSE(cached_thumbnail(video).has_value());

    EXPECT_FALSE(_video_thumbnail_windows(scratch_.filePath(QStringLiteral("missing.mp4"))).has_value());
}

// A PNG chunk: length, type, data and a CRC (never checked before the length).
QByteArray png_chunk(const QByteArray& type, const QByteArray& data, quint32 declared_length)
{
    QByteArray chunk;
    for (int shift : {24, 16, 8, 0})
        chunk.append(char((declared_length >> shift) & 0xff));
    return chunk + type + data + QByteArray(4, '\0');
}

TEST_F(ThumbnailTest, CachedCoverWithAChunkLongerThanTheFileIsNotDecoded)
{
    const QString video = write_file(QStringLiteral("clip.mp4"), "x");
    const QByteArray uri = QUrl::fromLocalFile(video).toEncoded();
    const QByteArray mtime = QByteArray::number(QFileInfo(video).lastModified().toSecsSinceEpoch());
    const QByteArray ihdr("\x00\x00\x00\x10\x00\x00\x00\x10\x08\x06\x00\x00\x00", 13);
    // 150 bytes whose last text chunk claims about 2 GB.
    const QByteArray crafted = QByteArray("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr, 13)
        + png_chunk("tEXt", "Thumb::URI" + QByteArray(1, '\0') + uri, quint32(11 + uri.size()))
        + png_chunk("tEXt", "Thumb::MTime" + QByteArray(1, '\0') + mtime, quint32(13 + mtime.size()))
        + png_chunk("tEXt", "x", 0x7ffffff0u);
    const QString cache_dir = scratch_.filePath(QStringLiteral("cache/thumbnails/large"));
    QDir().mkpath(cache_dir);
    const QString cached = cache_dir + QLatin1Char('/') + thumbnail_cache_name(video);
    write_file(QStringLiteral("cache/thumbnails/large/") + thumbnail_cache_name(video), crafted);
    EXPECT_FALSE(cached_thumbnail(video).has_value());

    // The same cover cut off before its end chunk is refused too; whole, it is read.
    QImage cover(16, 16, QImage::Format_ARGB32);
    cover.fill(Qt::red);
    cover.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(uri));
    cover.setText(QStringLiteral("Thumb::MTime"), QString::fromLatin1(mtime));
    ASSERT_TRUE(cover.save(cached));
    ASSERT_TRUE(cached_thumbnail(video).has_value());
    QFile file(cached);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    write_file(QStringLiteral("cache/thumbnails/large/") + thumbnail_cache_name(video), whole.left(whole.size() - 12));
    EXPECT_FALSE(cached_thumbnail(video).has_value());
}

TEST_F(ThumbnailTest, FfmpegWritesTheFirstFrameAtTheAskedWidth)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        BRINDLE_SKIP_WITHOUT_TOOL("ffmpeg");
    const QString video = scratch_.filePath(QStringLiteral("t.mp4"));
    QProcess make;
    make.start(ffmpeg,
               {"-v", "error", "-f", "lavfi", "-i", "testsrc=duration=1:size=640x360", "-pix_fmt", "yuv420p", video});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_TRUE(QFileInfo(video).size() > 0);

    const auto png = _video_thumbnail_ffmpeg(video, 256);
    ASSERT_TRUE(png.has_value());
    EXPECT_TRUE(QFileInfo(*png).fileName().startsWith(QStringLiteral("brindle_cal_vf_")));
    const QImage frame(*png);
    EXPECT_EQ(frame.width(), 256);
    EXPECT_EQ(frame.height(), 144);

    EXPECT_FALSE(_video_thumbnail_ffmpeg(write_file(QStringLiteral("junk.mp4"), "junk"), 256).has_value());
}

TEST_F(ThumbnailTest, FfmpegFailuresGiveNone)
{
    const QString video = write_file(QStringLiteral("v.mp4"), "x");
    EXPECT_FALSE(_video_thumbnail_ffmpeg(video, 256, {1000, QStringLiteral("/nonexistent")}).has_value());

    // The current folder and relative entries are never searched.
    const QString bin = fake_ffmpeg(QStringLiteral("exit 0"));
    EXPECT_TRUE(find_ffmpeg(QStringLiteral(".:bin:")).isEmpty());
    EXPECT_EQ(find_ffmpeg(QStringLiteral("/nonexistent:") + bin), bin + QStringLiteral("/ffmpeg"));

    // Leaves the output empty: none, and no empty file left behind.
    fake_ffmpeg(QStringLiteral(": > \"$8\""));
    EXPECT_FALSE(_video_thumbnail_ffmpeg(video, 256, {5000, bin}).has_value());
    EXPECT_TRUE(QDir(private_temp_dir()).entryList({QStringLiteral("brindle_cal_vf_*")}).isEmpty());

    // Hangs: killed at the limit, so the script never reaches its last line.
    const QString finished = scratch_.filePath(QStringLiteral("finished"));
    fake_ffmpeg(QStringLiteral("sleep 30; : > '") + finished + QStringLiteral("'"));
    EXPECT_FALSE(_video_thumbnail_ffmpeg(video, 256, {500, bin}).has_value());
    EXPECT_FALSE(QFile::exists(finished)) << "ffmpeg ran to its end instead of being stopped at the limit";

    // Receives the argument list as given, without a shell in between.
    const QString args = scratch_.filePath(QStringLiteral("args.txt"));
    fake_ffmpeg(QStringLiteral("printf '%s\\n' \"$@\" > '") + args + QStringLiteral("'; echo png > \"$8\""));
    const QString odd = write_file(QStringLiteral("a $(touch pwned) b.mp4"), "x");
    const auto out = _video_thumbnail_ffmpeg(odd, 128, {5000, bin});
    ASSERT_TRUE(out.has_value());
    QFile f(args);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"-y", "-i", odd, "-frames:v", "1", "-vf", "scale=128:-1", *out}));
    EXPECT_FALSE(QFile::exists(scratch_.filePath(QStringLiteral("pwned"))));
}

TEST_F(ThumbnailTest, ExtractorEmitsExactlyOneSignalPerRun)
{
    struct Case {
        std::optional<QString> shell;
        std::optional<QString> ffmpeg;
        bool throws;
        QString ready;
        int ffmpeg_calls;
    };
    const Case cases[] = {
        {QStringLiteral("/tmp/vt.png"), QStringLiteral("/tmp/vf.png"), false, QStringLiteral("/tmp/vt.png"), 0},
        {std::nullopt, QStringLiteral("/tmp/vf.png"), false, QStringLiteral("/tmp/vf.png"), 1},
        {QString(), std::nullopt, false, QString(), 1},
        {std::nullopt, std::nullopt, true, QString(), 1},
    };
    for (const Case& c : cases) {
        int ffmpeg_calls = 0;
        auto* extractor = new VideoFrameExtractor(QStringLiteral("/videos/a.mp4"),
                                                  {[&](const QString& p) -> std::optional<QString> {
                                                       EXPECT_EQ(p, QStringLiteral("/videos/a.mp4"));
                                                       if (c.throws)
                                                           throw std::runtime_error("shell broke");
                                                       return c.shell;
                                                   },
                                                   [&](const QString&) {
                                                       ++ffmpeg_calls;
                                                       return c.ffmpeg;
                                                   }});
        QSignalSpy ready(extractor, &VideoFrameExtractor::frameReady);
        QSignalSpy failed(extractor, &VideoFrameExtractor::failed);
        start_thread(extractor);
        ASSERT_TRUE(extractor->wait(10000));
        QCoreApplication::processEvents();
        EXPECT_EQ(ready.size() + failed.size(), 1);
        if (c.ready.isEmpty())
            EXPECT_EQ(failed.size(), 1);
        else
            EXPECT_EQ(ready.value(0).value(0).toString(), c.ready);
        EXPECT_EQ(ffmpeg_calls, c.ffmpeg_calls);
        _release_live_thread(extractor);
        delete extractor;
    }
}

TEST_F(ThumbnailTest, PreviewSnapshotSavesTheFileIcon)
{
    const auto png = _preview_snapshot_path(write_file(QStringLiteral("doc.txt"), "x"), 64);
    ASSERT_TRUE(png.has_value());
    EXPECT_TRUE(QFileInfo(*png).fileName().startsWith(QStringLiteral("brindle_calendar_preview_")));
    EXPECT_FALSE(QImage(*png).isNull());
    EXPECT_LE(QImage(*png).width(), 64);
}

} // namespace
