// The main window's media backend: engine calls queued to the GUI thread in
// order, the course player driven on a real media thread, poll and
// ext_started in every state, and shell scripts as player programs.
#include "schedule_player/schedule_backend.h"

#include "fake_media_player.h"
#include "platform/fs_name_codec.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace brindle::schedule_player {
namespace {

using test::FakeMediaPlayer;

QString make_script(const QString& path, const QByteArray& body, bool executable = true)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    ::chmod(path.toLocal8Bit().constData(), executable ? 0755 : 0644);
    return path;
}

template <class Condition> bool eventually(Condition condition)
{
    return QTest::qWaitFor(condition, 10000);
}

bool reaped(pid_t pid)
{
    return waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

Json players(const QString& audio, const QString& video = {})
{
    Json cfg = Json::object();
    cfg["audio_player"] = audio.toStdString();
    cfg["video_player"] = video.toStdString();
    return cfg;
}

// A media thread with a fake course and tip player, as the main window has.
class ScheduleBackendMedia : public ::testing::Test {
protected:
    void SetUp() override
    {
        media_.start();
        course_ = new FakeMediaPlayer;
        tip_ = new FakeMediaPlayer;
        course_->moveToThread(&media_);
        tip_->moveToThread(&media_);
        course_->expect_thread(&media_);
        tip_->expect_thread(&media_);
    }
    void TearDown() override
    {
        course_->deleteLater();
        tip_->deleteLater();
        media_.quit();
        media_.wait();
    }

    QThread media_;
    FakeMediaPlayer* course_ = nullptr;
    FakeMediaPlayer* tip_ = nullptr;
};

void expect_poll(ScheduleBackend& b, bool finished, std::optional<double> pos, double dur, bool ext_done)
{
    const std::optional<SchedulePollReport> r = b.poll();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->finished, finished);
    EXPECT_EQ(r->position, pos);
    EXPECT_EQ(r->duration.value_or(-99), dur);
    EXPECT_EQ(r->ext_done.value_or(!ext_done), ext_done);
}

TEST(ScheduleBackend, EngineThreadCallsReachTheGuiThreadQueuedAndInOrder)
{
    ScheduleBackend backend;
    QStringList got;
    std::atomic<bool> off_thread{false};
    auto note = [&](const QString& what) {
        if (QThread::currentThread() != qApp->thread())
            off_thread = true;
        got << what;
    };
    QObject::connect(
        &backend, &ScheduleBackend::sig_play_reminder, &backend,
        [&](const QString& f, int s, const QString& r) { note(QString("reminder %1 %2 [%3]").arg(f).arg(s).arg(r)); });
    QObject::connect(&backend, &ScheduleBackend::sig_play_course, &backend,
                     [&](const QString& p, int s, bool v) { note(QString("course %1 %2 %3").arg(p).arg(s).arg(v)); });
    QObject::connect(&backend, &ScheduleBackend::sig_stop_course, &backend, [&] { note("stop"); });
    QObject::connect(&backend, &ScheduleBackend::sig_status, &backend, [&](const QString& t) { note(t); });
    QObject::connect(&backend, &ScheduleBackend::sig_progress, &backend, [&](int r, const QString& f, int p, int d) {
        note(QString("progress %1 %2 %3 %4").arg(r).arg(f).arg(p).arg(d));
    });
    QObject::connect(&backend, &ScheduleBackend::sig_config_changed, &backend, [&](const ScheduleRowChange& c) {
        note(QString("changed %1 %2 %3").arg(c.row).arg(c.file, c.pos));
    });

    std::thread engine([&] {
        backend.play_reminder("a.wav", 0, "");
        backend.stop_course();
        backend.play_course("/m/1.mp3", 12, false);
        backend.on_progress(3, "", 0, 0);
        backend.on_status("课表：上课");
        backend.on_config_changed({2, "/m", "x/1.mp3", "00:03", std::nullopt});
    });
    engine.join();
    EXPECT_TRUE(got.isEmpty()); // nothing ran on the engine thread
    EXPECT_TRUE(eventually([&] { return (got.size()) == (6); }));
    EXPECT_EQ(got,
              (QStringList{"reminder a.wav 0 []", "stop", "course /m/1.mp3 12 0", "progress 3  0 0", "课表：上课",
                           "changed 2 x/1.mp3 00:03"}));
    EXPECT_FALSE(off_thread.load());
}

TEST_F(ScheduleBackendMedia, TheBuiltInPlayerGetsStopSourceSeekPlayAndItsNotificationsFeedPoll)
{
    ScheduleBackend backend;
    backend.attach_players(course_, tip_);
    expect_poll(backend, false, -1, 0, false);
    EXPECT_TRUE(backend.ext_started());

    EXPECT_EQ(backend.open_course("/m/第1课.mp3", 95, false), QString());
    EXPECT_EQ(backend.mode(), "internal");
    expect_poll(backend, false, 95, 0, false);
    EXPECT_TRUE(eventually([&] {
        return (course_->calls()) == ((QStringList{"stop", "source /m/第1课.mp3", "seek 95000", "play"}));
    }));
    EXPECT_TRUE(course_->all_on_expected_thread());
    EXPECT_TRUE(tip_->calls().isEmpty());

    // Notifications come from the media thread and land queued.
    QMetaObject::invokeMethod(course_, [c = course_] { emit c->duration_changed(185400); });
    EXPECT_TRUE(eventually([&] { return (backend.poll()->duration) == (std::optional<double>(185)); }));
    QMetaObject::invokeMethod(course_, [c = course_] { emit c->position_changed(184999); });
    EXPECT_TRUE(eventually([&] { return (backend.poll()->position) == (std::optional<double>(184)); }));
    EXPECT_FALSE(backend.poll()->finished);
    QMetaObject::invokeMethod(course_, [c = course_] { emit c->position_changed(185000); });
    EXPECT_TRUE(eventually([&] { return backend.poll()->finished; }));
    expect_poll(backend, true, 185, 185, false);
    expect_poll(backend, true, 185, 185, false);
    backend.clear_finished();
    expect_poll(backend, false, 185, 185, false);

    backend.close_course();
    expect_poll(backend, false, -1, 0, false);
    EXPECT_TRUE(eventually([&] { return (course_->calls().size()) == (5); }));
    EXPECT_EQ(course_->calls().last(), "stop");

    // Start 0: no seek.
    backend.open_course("/m/2.mp3", 0, false);
    EXPECT_TRUE(eventually([&] {
        return (course_->calls().mid(5)) == ((QStringList{"stop", "source /m/2.mp3", "play"}));
    }));
}

// A course the built-in player cannot play ends at once, with its reason;
// news about a course played before changes nothing.
TEST_F(ScheduleBackendMedia, ACourseThePlayerCannotPlayEndsAndSaysWhy)
{
    ScheduleBackend backend;
    backend.attach_players(course_, tip_);
    QStringList told;
    QObject::connect(&backend, &ScheduleBackend::sig_course_failed, &backend,
                     [&](const QString& path, const QString& why) { told << "course " + path + " " + why; });
    QObject::connect(&backend, &ScheduleBackend::sig_tip_failed, &backend,
                     [&](const QString& path, const QString& why) { told << "tip " + path + " " + why; });
    QObject::connect(&backend, &ScheduleBackend::sig_course_unplayable, &backend,
                     [&](int row, const QString& why) { told << QString("unplayable %1 %2").arg(row).arg(why); });
    const auto fail = [](FakeMediaPlayer* player, const QString& path) {
        QMetaObject::invokeMethod(player,
                                  [player, url = fs_local_file_url(path)] { emit player->failed(url, "没有权限"); });
    };

    const QString first = QStringLiteral("/m/第1课 'a'.mp3");
    backend.play_course(first, 0, false); // the engine's call; the window opens it
    backend.open_course(first, 0, false);
    fail(course_, first);
    ASSERT_TRUE(eventually([&] { return backend.poll()->finished; }));
    EXPECT_EQ(told, QStringList{"course " + first + " 没有权限"});
    backend.on_progress(0, QStringLiteral("第1课 'a'.mp3"), 30, 30);
    ASSERT_TRUE(eventually([&] { return told.size() == 2; }));
    EXPECT_EQ(told.last(), "unplayable 0 没有权限");
    backend.clear_finished();

    // The next course plays: late news of the first is no news of it.
    const QString second = QStringLiteral("/m/2.mp3");
    backend.play_course(second, 0, false);
    backend.open_course(second, 0, false);
    fail(course_, first);
    backend.on_progress(0, QStringLiteral("2.mp3"), 0, 30);
    fail(tip_, QStringLiteral("/music/铃.wav"));
    ASSERT_TRUE(eventually([&] { return told.size() == 3; }));
    EXPECT_EQ(told.last(), "tip /music/铃.wav 没有权限");
    EXPECT_FALSE(backend.poll()->finished);
}

TEST(ScheduleBackend, PositionsWithoutADurationNeverFinishAndNegativesCountAsZero)
{
    ScheduleBackend backend;
    backend.open_course("/m/a.mp3", 0, false);
    backend._on_sched_position(999999);
    EXPECT_FALSE(backend.poll()->finished);
    backend._on_sched_position(-5000);
    EXPECT_EQ(backend.poll()->position, std::optional<double>(0));
    backend._on_sched_duration(-1);
    EXPECT_EQ(backend.poll()->duration, std::optional<double>(0));
}

TEST(ScheduleBackend, ReloadKeepsOnlyProgramsThatAreRegularFiles)
{
    QTemporaryDir dir;
    const QString script = make_script(dir.filePath("p.sh"), "exit 0\n");
    ScheduleBackend backend;
    QTemporaryDir videos;
    const QString course = videos.filePath("v.mp4");
    for (const auto& [cfg, audio_external] :
         std::vector<std::pair<Json, bool>>{{players("  " + script + "  "), true},
                                            {players(dir.filePath("missing")), false},
                                            {players(dir.path()), false},
                                            {Json::object(), false}}) {
        backend.reload(cfg);
        backend.open_course(videos.filePath("a.mp3"), 0, false);
        EXPECT_EQ(backend.mode(), audio_external ? "external" : "internal") << cfg.dump();
        // The video kind is independent: no video player is set anywhere.
        backend.open_course(course, 0, true);
        EXPECT_EQ(backend.mode(), "internal");
        EXPECT_TRUE(backend.ext_started());
        backend.close_course();
    }
}

// An external player whose CPU time and clock the test sets.
class ScheduleBackendExternal : public ScheduleBackendMedia {
protected:
    void SetUp() override
    {
        ScheduleBackendMedia::SetUp();
        ScheduleBackendOptions options;
        options.monotonic = [this] { return clock_.load(); };
        options.cpu_seconds = [this](pid_t) { return cpu_.load(); };
        backend_ = std::make_unique<ScheduleBackend>(options);
        backend_->attach_players(course_, tip_);
        sleeper_ = make_script(dir_.filePath("sleeper.sh"), "exec sleep 60\n");
        quitter_ = make_script(dir_.filePath("quitter.sh"), "exit 0\n");
    }
    void TearDown() override
    {
        backend_.reset();
        ScheduleBackendMedia::TearDown();
    }
    void launch(const QString& program)
    {
        backend_->reload(players(program));
        ASSERT_EQ(backend_->open_course(dir_.filePath("c.mp3"), 40, false), QString());
        ASSERT_EQ(backend_->mode(), "external");
        ASSERT_FALSE(backend_->ext_started());
    }
    void wait_exit()
    {
        const pid_t pid = backend_->player_pid();
        QElapsedTimer t;
        t.start();
        while (!reaped(pid) && kill(pid, 0) == 0 && t.elapsed() < 10000) {
            // has_exited reaps; poll asks it
            if (backend_->poll()->ext_done.value_or(false))
                return;
            QThread::msleep(5);
        }
    }

    QTemporaryDir dir_;
    std::atomic<double> clock_{1000.0};
    std::atomic<double> cpu_{5.0};
    std::unique_ptr<ScheduleBackend> backend_;
    QString sleeper_;
    QString quitter_;
};

TEST_F(ScheduleBackendExternal, ACpuRiseOverFiftyMillisecondsConfirmsTheStart)
{
    launch(sleeper_);
    expect_poll(*backend_, false, std::nullopt, 0, false);
    cpu_ = 5.02;
    backend_->poll();
    EXPECT_FALSE(backend_->ext_started());
    cpu_ = 5.06;
    backend_->poll();
    EXPECT_TRUE(backend_->ext_started());
    // The built-in player only loads the file: stop and source, no play.
    EXPECT_TRUE(eventually([&] {
        return (course_->calls()) == ((QStringList{"stop", "stop", "source " + dir_.filePath("c.mp3")}));
    }));
}

TEST_F(ScheduleBackendExternal, WithFlatCpuTheStartIsConfirmedStrictlyAfterThirtySeconds)
{
    launch(sleeper_);
    clock_ = 1030.0;
    backend_->poll();
    EXPECT_FALSE(backend_->ext_started());
    clock_ = 1030.01;
    backend_->poll();
    EXPECT_TRUE(backend_->ext_started());
}

TEST_F(ScheduleBackendExternal, APlayerThatExitsReportsDoneBeforeAndAfterConfirmation)
{
    launch(quitter_);
    wait_exit();
    expect_poll(*backend_, false, std::nullopt, 0, true);
    EXPECT_TRUE(backend_->ext_started());

    launch(sleeper_);
    cpu_ = 6.0;
    backend_->poll();
    ASSERT_TRUE(backend_->ext_started());
    kill(backend_->player_pid(), SIGTERM);
    wait_exit();
    expect_poll(*backend_, false, std::nullopt, 0, true);
    expect_poll(*backend_, false, std::nullopt, 0, true);

    // Process already closed: not done, ext_started unchanged.
    launch(sleeper_);
    backend_->_close_proc();
    expect_poll(*backend_, false, std::nullopt, 0, false);
    EXPECT_FALSE(backend_->ext_started());
}

TEST_F(ScheduleBackendExternal, ANewCourseAndACloseLeaveNoChildOrZombie)
{
    launch(sleeper_);
    const pid_t first = backend_->player_pid();
    launch(sleeper_);
    const pid_t second = backend_->player_pid();
    EXPECT_NE(first, second);
    EXPECT_TRUE(reaped(first));
    backend_->close_course();
    EXPECT_TRUE(reaped(second));
    expect_poll(*backend_, false, -1, 0, false);
    EXPECT_TRUE(backend_->ext_started());

    launch(sleeper_);
    const pid_t third = backend_->player_pid();
    backend_.reset(); // the window's close
    EXPECT_TRUE(reaped(third));
}

TEST_F(ScheduleBackendExternal, ThePlayerGetsTheCoursePathAsItsOneArgument)
{
    const QString out = dir_.filePath("args.txt");
    const QString marker = dir_.filePath("ran");
    const QString player =
        make_script(dir_.filePath("args.sh"), "printf '%s\\n' \"$#\" \"$1\" > '" + out.toUtf8() + "'\nexec sleep 60\n");
    backend_->reload(players(player));
    const QString course = dir_.filePath("第1课 \"it's\"; touch " + marker + "; $(touch " + marker + ").mp3");
    ASSERT_EQ(backend_->open_course(course, 0, false), QString());
    EXPECT_TRUE(eventually([&] { return QFile(out).size() > 0; }));
    EXPECT_TRUE(eventually([&] {
        return ([&] {
                   QFile f(out);
                   f.open(QIODevice::ReadOnly);
                   return QString::fromUtf8(f.readAll());
               }())
            == ("1\n" + course + "\n");
    }));
    EXPECT_FALSE(QFile::exists(marker));
}

// A course name that is not UTF-8 reaches the player as the disk's bytes.
TEST_F(ScheduleBackendExternal, ThePlayerGetsACourseNameThatIsNotUtf8ByteForByte)
{
    const QString out = dir_.filePath("arg.bin");
    const QString player =
        make_script(dir_.filePath("arg.sh"), "printf '%s' \"$1\" > '" + out.toUtf8() + "'\nexec sleep 60\n");
    backend_->reload(players(player));
    const QString course = dir_.filePath(fs_decode("bad\xff.mp3"));
    ASSERT_EQ(backend_->open_course(course, 0, false), QString());
    const auto written = [&] {
        QFile f(out);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    EXPECT_TRUE(eventually([&] { return written() == fs_encode(course); })) << written().toHex().constData();
}

TEST_F(ScheduleBackendExternal, ANonExecutablePlayerFallsBackToTheBuiltInPlayer)
{
    const QString plain = make_script(dir_.filePath("plain.sh"), "exit 0\n", false);
    backend_->reload(players(plain));
    const QString failure = backend_->open_course(dir_.filePath("c.mp3"), 30, false);
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_EQ(backend_->mode(), "internal");
    EXPECT_EQ(backend_->player_pid(), 0);
    EXPECT_TRUE(backend_->ext_started());
    expect_poll(*backend_, false, 30, 0, false);
    EXPECT_TRUE(eventually([&] {
        return (course_->calls()) == ((QStringList{"stop", "source " + dir_.filePath("c.mp3"), "seek 30000", "play"}));
    }));
}

} // namespace
} // namespace brindle::schedule_player
