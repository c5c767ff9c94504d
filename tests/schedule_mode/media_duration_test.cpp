#include "schedule_mode/media_duration.h"
#include "support/required_tool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brindle::schedule_mode;

namespace {

void write_media_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray le_bytes(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

// A PCM WAV file, optionally with an extra chunk before "fmt " and a data
// chunk that claims `data_bytes` whether or not the samples are there.
QByteArray wav_bytes(quint16 channels, quint32 rate, quint16 bits, quint32 data_bytes, bool write_samples,
                     quint16 format_tag = 1)
{
    QByteArray fmt = le_bytes(format_tag, 2) + le_bytes(channels, 2) + le_bytes(rate, 4)
        + le_bytes(rate * channels * ((bits + 7) / 8), 4) + le_bytes(channels * ((bits + 7) / 8), 2)
        + le_bytes(bits, 2);
    QByteArray body = "WAVE";
    body += "LIST" + le_bytes(3, 4) + "abc" + '\0'; // odd-sized chunk with its pad byte
    body += "fmt " + le_bytes(quint32(fmt.size()), 4) + fmt;
    body += "data" + le_bytes(data_bytes, 4);
    if (write_samples)
        body += QByteArray(int(data_bytes), '\0');
    return "RIFF" + le_bytes(quint32(body.size()), 4) + body;
}

struct Fixture {
    const char* name;
    QStringList ffmpeg_args;
};

double ffprobe_duration(const QString& path)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    probe.waitForFinished(60000);
    return probe.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

TEST(MediaDuration, NothingToMeasureIsZero)
{
    QTemporaryDir dir;
    write_media_file(dir.filePath("lesson.mp3"), "these are lecture notes, not sound\n");
    write_media_file(dir.filePath("empty.wav"), "");
    for (const QString& path :
         {QString(), dir.path(), dir.filePath("missing.mp3"), dir.filePath("lesson.mp3"), dir.filePath("empty.wav")})
        EXPECT_EQ(media_duration_sec(path), 0.0) << path.toStdString();
}

TEST(MediaDuration, WavHeaderWhenTheProbeDoesNotKnowTheFile)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath("tone.wav");
    write_media_file(wav, wav_bytes(2, 44100, 16, 88200 * 4, true));
    int probed = 0;
    {
        const ScopedDurationProbe unknowing([&](const QString&) {
            ++probed;
            return std::optional<double>();
        });
        EXPECT_DOUBLE_EQ(media_duration_sec(wav), 2.0);
    }
    EXPECT_EQ(probed, 1);
    EXPECT_NEAR(media_duration_sec(wav), 2.0, 0.001); // the real probe agrees

    {
        const ScopedDurationProbe throwing(
            [](const QString&) -> std::optional<double> { throw std::runtime_error("probe failed"); });
        EXPECT_DOUBLE_EQ(media_duration_sec(wav), 2.0);
    }
    {
        // A container the probe knows but without a length: no second reading.
        const ScopedDurationProbe lengthless([](const QString&) { return std::optional<double>(0.0); });
        EXPECT_EQ(media_duration_sec(wav), 0.0);
    }
}

TEST(MediaDuration, WavHeaderCases)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<double> seconds;
    };
    const Case cases[] = {
        {"mono8", wav_bytes(1, 8000, 8, 4000, true), 0.5},
        {"24bit", wav_bytes(2, 48000, 24, 48000 * 6, false), 1.0}, // header only: samples are never read
        {"extensible-short", wav_bytes(1, 1000, 16, 3000, true, 0xFFFE), std::nullopt}, // no sub-format
        {"zero-rate", wav_bytes(1, 0, 16, 100, true), 0.0},
        {"zero-channels", wav_bytes(0, 8000, 16, 100, true), std::nullopt},
        {"float", wav_bytes(1, 8000, 32, 100, true, 3), std::nullopt},
        {"not-riff", QByteArray("RIFX") + QByteArray(40, '\0'), std::nullopt},
        {"truncated", wav_bytes(1, 8000, 16, 100, true).left(30), std::nullopt},
        {"huge-fmt", "RIFF" + le_bytes(100, 4) + "WAVE" + "fmt " + le_bytes(0xFFFFFFF0u, 4) + QByteArray(16, '\1'),
         std::nullopt},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".wav");
        write_media_file(path, c.bytes);
        const auto seconds = wav_header_duration(path);
        ASSERT_EQ(seconds.has_value(), c.seconds.has_value()) << c.name;
        if (seconds)
            EXPECT_DOUBLE_EQ(*seconds, *c.seconds) << c.name;
    }
}

TEST(MediaDuration, AgreesWithFfprobeOnAudioAndVideo)
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || QStandardPaths::findExecutable("ffprobe").isEmpty())
        BRINDLE_SKIP_WITHOUT_TOOL("ffmpeg");
    QTemporaryDir dir;
    const QStringList tone = {"-f", "lavfi", "-i", "sine=frequency=440:duration=3.5"};
    const QStringList clip = {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=2.4",
                              "-f", "lavfi", "-i", "sine=duration=2.4"};
    const Fixture fixtures[] = {
        {"tone.mp3", tone + QStringList{"-c:a", "libmp3lame", "-b:a", "64k"}},
        {"tone.m4a", tone + QStringList{"-c:a", "aac"}},
        {"tone.ogg", tone + QStringList{"-c:a", "libvorbis"}},
        {"tone.flac", tone + QStringList{"-c:a", "flac"}},
        {"tone.wav", tone},
        {"clip.mp4", clip + QStringList{"-c:v", "mpeg4", "-c:a", "aac", "-shortest"}},
        {"clip.mkv", clip + QStringList{"-c:v", "mpeg4", "-c:a", "libvorbis", "-shortest"}},
        {"clip.avi", clip + QStringList{"-c:v", "mpeg4", "-c:a", "mp2", "-shortest"}},
    };
    for (const Fixture& f : fixtures) {
        const QString path = dir.filePath(QString::fromLatin1(f.name));
        QProcess make;
        make.start("ffmpeg",
                   QStringList{"-hide_banner", "-loglevel", "error", "-y"} + f.ffmpeg_args + QStringList{path});
        ASSERT_TRUE(make.waitForFinished(120000)) << f.name;
        ASSERT_EQ(make.exitCode(), 0) << f.name << make.readAllStandardError().toStdString();
        const double expected = ffprobe_duration(path);
        ASSERT_GT(expected, 1.0) << f.name;
        EXPECT_NEAR(media_duration_sec(path), expected, 0.05) << f.name;
    }
}

TEST(MediaDuration, AgreesWithFfprobeOnSoxFiles)
{
    if (QStandardPaths::findExecutable("sox").isEmpty() || QStandardPaths::findExecutable("ffprobe").isEmpty())
        BRINDLE_SKIP_WITHOUT_TOOL("sox");
    QTemporaryDir dir;
    for (const char* name : {"tone.wav", "tone.aiff", "tone.au", "tone.flac", "tone.ogg"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QProcess make;
        make.start("sox", {"-n", "-r", "22050", "-c", "2", path, "synth", "1.75", "sine", "440"});
        ASSERT_TRUE(make.waitForFinished(60000)) << name;
        ASSERT_EQ(make.exitCode(), 0) << name << make.readAllStandardError().toStdString();
        const double expected = ffprobe_duration(path);
        ASSERT_GT(expected, 1.0) << name;
        EXPECT_NEAR(media_duration_sec(path), expected, 0.05) << name;
    }
}
