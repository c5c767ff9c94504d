#include "Calendar/app/deferred_media_player.h"

#include "platform/fs_name_codec.h"
#include "support/scratch_dir.h"
#include "support/signal_counter.h"

#include <QAudioOutput>
#include <QDir>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {
namespace {

// Counts the back ends made (the program's own ffmpeg one, as the program
// chooses it at start); they have no audio output, so nothing sounds.
struct CountingMaker {
    int made = 0;
    bool has_output = true;
    DeferredMediaPlayer::OutputCheck output_check()
    {
        return [this] { return has_output; };
    }
    DeferredMediaPlayer::BackendMaker maker()
    {
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        return [this](QObject* owner) {
            ++made;
            return new QMediaPlayer(owner);
        };
    }
};

QMediaPlayer* player_of(const DeferredMediaPlayer& player)
{
    return qobject_cast<QMediaPlayer*>(player.backend());
}

// A second of silence as 8 kHz 8-bit mono PCM.
QByteArray silent_wav()
{
    const quint32 samples = 8000;
    QByteArray bytes;
    const auto le = [&bytes](quint32 v, int n) {
        for (int i = 0; i < n; ++i)
            bytes.append(char((v >> (8 * i)) & 0xFF));
    };
    bytes += "RIFF";
    le(36 + samples, 4);
    bytes += "WAVEfmt ";
    le(16, 4), le(1, 2), le(1, 2), le(8000, 4), le(8000, 4), le(1, 2), le(8, 2);
    bytes += "data";
    le(samples, 4);
    return bytes + QByteArray(int(samples), char(0x80));
}

// Writes `content` to `path` by its bytes (fs_encode): a name need not be UTF-8.
void write_raw(const QString& path, const QByteArray& content)
{
    const int fd = ::open(fs_encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

class SoundFiles {
public:
    QUrl wav(const QString& name)
    {
        const QString path = dir_.filePath(name);
        write_raw(path, silent_wav());
        return fs_local_file_url(path);
    }
    // A file no decoder reads: the back end refuses it as soon as it has it.
    QUrl junk(const QString& name)
    {
        const QString path = dir_.filePath(name);
        write_raw(path, QByteArray(4000, 'x'));
        return fs_local_file_url(path);
    }
    QString path(const QString& name) const { return dir_.filePath(name); }

private:
    test::ScratchDir dir_;
};

TEST(DeferredMediaPlayer, OnlyAPlayLoadsTheBackEndAndItGetsTheKeptSource)
{
    SoundFiles files;
    const QUrl kFirst = files.wav("first.wav");
    const QUrl kSecond = files.wav("second.wav");
    CountingMaker counter;
    DeferredMediaPlayer player(counter.maker(), counter.output_check());
    player.setSource(kFirst);
    player.setPosition(1500);
    player.stop();
    player.setSource(QUrl());
    player.setSource(kSecond);
    EXPECT_EQ(counter.made, 0);
    EXPECT_EQ(player.backend(), nullptr);

    player.play();
    ASSERT_EQ(counter.made, 1);
    ASSERT_NE(player.backend(), nullptr);
    EXPECT_EQ(player_of(player)->source(), kSecond);
    EXPECT_EQ(player.backend()->parent(), &player);

    // Loaded once; later calls go straight to it.
    player.setSource(kFirst);
    player.play();
    player.stop();
    EXPECT_EQ(counter.made, 1);
    EXPECT_EQ(player_of(player)->source(), kFirst);
}

TEST(DeferredMediaPlayer, AClearedSourceReachesTheBackEndAsNoSource)
{
    SoundFiles files;
    const QUrl kFirst = files.wav("first.wav");
    CountingMaker counter;
    DeferredMediaPlayer player(counter.maker(), counter.output_check());
    player.setSource(kFirst);
    player.setSource(QUrl());
    player.play();
    ASSERT_NE(player.backend(), nullptr);
    EXPECT_TRUE(player_of(player)->source().isEmpty());
}

TEST(DeferredMediaPlayer, WithoutAnAudioOutputAPlayLoadsAndPlaysNothing)
{
    SoundFiles files;
    const QUrl kFirst = files.wav("first.wav");
    CountingMaker counter;
    counter.has_output = false;
    DeferredMediaPlayer player(counter.maker(), counter.output_check());
    QSignalSpy missing(&player, &DeferredMediaPlayer::audioOutputMissing);
    player.setSource(kFirst);
    player.play();
    EXPECT_EQ(counter.made, 0);
    EXPECT_EQ(player.backend(), nullptr);
    EXPECT_EQ(missing.size(), 1);

    // An output that appears later (a headset plugged in) is used at the next play.
    counter.has_output = true;
    player.play();
    EXPECT_EQ(missing.size(), 1);
    ASSERT_EQ(counter.made, 1);
    EXPECT_EQ(player_of(player)->source(), kFirst);
}

} // namespace
} // namespace brindle

namespace brindle {
namespace {

// The program's own back end comes from the media back end library: a
// QMediaPlayer with its audio output, fed through the calls by name, its
// position reported back through the player's own signal.
TEST(DeferredMediaPlayer, TheDefaultBackEndComesFromTheMediaLibrary)
{
    // Files that cannot sound: this back end has an audio output, the test no sound server.
    SoundFiles files;
    const QUrl kFirst = files.junk("first.wav");
    const QUrl kSecond = files.junk("second.wav");
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    DeferredMediaPlayer player({}, [] { return true; });
    player.setSource(kFirst);
    player.setPosition(700);
    player.play();
    QMediaPlayer* backend = player_of(player);
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->parent(), &player);
    EXPECT_NE(backend->audioOutput(), nullptr);
    EXPECT_EQ(backend->source(), kFirst);
    player.stop();
    player.setSource(kSecond);
    EXPECT_EQ(backend->source(), kSecond);

    QSignalSpy positions(&player, &DeferredMediaPlayer::positionChanged);
    QSignalSpy playing(&player, &DeferredMediaPlayer::playingChanged);
    emit backend->positionChanged(1234);
    ASSERT_EQ(positions.size(), 1);
    EXPECT_EQ(positions[0][0].toLongLong(), 1234);
    emit backend->playbackStateChanged(QMediaPlayer::StoppedState);
    ASSERT_EQ(playing.size(), 1);
    EXPECT_FALSE(playing[0][0].toBool());
}

} // namespace
} // namespace brindle

namespace brindle {
namespace {

// Every name the disk holds reaches the back end, which reads the file (its
// length comes back): the file goes to it as a device opened by its bytes.
TEST(DeferredMediaPlayer, EveryFileNameReachesTheBackEnd)
{
    SoundFiles files;
    for (const QString& name :
         {QStringLiteral("01_第一课.wav"), QStringLiteral("a b 'c' \"d\" #1%.wav"), fs_decode("bad\xff.wav")}) {
        CountingMaker counter;
        DeferredMediaPlayer player(counter.maker(), counter.output_check());
        test::SignalCounter failed(&player, &DeferredMediaPlayer::playbackFailed);
        const QUrl url = files.wav(name);
        player.setSource(url);
        player.play();
        ASSERT_NE(player_of(player), nullptr);
        EXPECT_EQ(player_of(player)->source(), url);
        EXPECT_TRUE(QTest::qWaitFor([&] { return player_of(player)->duration() == 1000; }, 10000))
            << name.toStdString() << " " << player_of(player)->duration();
        player.stop();
        EXPECT_EQ(failed.count(), 0) << name.toStdString();
    }
}

// A source that cannot play is told at the play that asks for it, with the
// cause in Chinese, and the back end is not asked to play it.
TEST(DeferredMediaPlayer, ASourceThatCannotPlayIsToldAtThePlay)
{
    SoundFiles files;
    QDir().mkpath(files.path("folder.wav"));
    ASSERT_EQ(::mkfifo(fs_encode(files.path("pipe.wav")).constData(), 0600), 0);
    const struct {
        QUrl url;
        QString reason;
        bool with_detail;
    } cases[] = {
        {fs_local_file_url(files.path("missing.wav")), QStringLiteral("文件或文件夹不存在"), false},
        {fs_local_file_url(files.path("folder.wav")), QStringLiteral("这是一个文件夹"), false},
        {fs_local_file_url(files.path("pipe.wav")), QStringLiteral("不是普通文件"), false},
        {files.junk("损坏.wav"), QStringLiteral("无法解码，文件已损坏或格式不受支持"), true},
    };
    for (const auto& c : cases) {
        CountingMaker counter;
        DeferredMediaPlayer player(counter.maker(), counter.output_check());
        test::SignalCounter failed(&player, &DeferredMediaPlayer::playbackFailed);
        player.setSource(c.url);
        EXPECT_EQ(failed.count(), 0); // nothing asked for it yet
        player.play();
        ASSERT_EQ(failed.count(), 1) << c.url.toString().toStdString();
        EXPECT_EQ(failed.at(0).at(0).toUrl(), c.url);
        EXPECT_EQ(failed.at(0).at(1).toString(), c.reason);
        EXPECT_EQ(!failed.at(0).at(2).toString().isEmpty(), c.with_detail);
        EXPECT_EQ(player_of(player)->playbackState(), QMediaPlayer::StoppedState);
        // Each play of it says so again; a new source starts afresh.
        player.play();
        EXPECT_EQ(failed.count(), 2);
        player.setSource(files.wav("good.wav"));
        player.play();
        EXPECT_EQ(failed.count(), 2);
        player.stop();
    }
}

} // namespace
} // namespace brindle
