// The first frame's follow-up work, and the media thread: a plain event-loop
// thread that owns the reminder player and the two timetable players, so
// slow media start and stop calls never block the GUI thread. The GUI reaches them only through queued calls. Each
// player loads the media back end (plug-in, codecs, audio client) at its
// first play, not when it is made.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/app/app_reminder_services.h"
#include "Calendar/app/deferred_media_player.h"

#include "Calendar/core/console_diagnostic.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/exit_budget.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/reminders/reminder_sound_watch.h"
#include "platform/fs_name_codec.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>
#include <utility>

namespace brindle {

namespace {
constexpr int MEDIA_THREAD_WAIT_MS = 3000;
}

void BrindleCalendarApp::after_first_frame()
{
    // The players and their thread come after the first frame (or with a
    // sound asked for before it); the media back end itself only with the
    // first sound played.
    _defer(
        0, [this] { _start_media(); }, QStringLiteral("media_init"));
    // A reminder due at start-up pops up over the window, now on screen.
    _defer(
        0, [this] { features_.reminders->check_reminders_on_startup(); }, QStringLiteral("startup_reminders"));
    first_frame_shown_ = true;
    for (auto& [key, write] : std::exchange(writes_after_first_frame_, {}))
        _defer(0, std::move(write), key);
}

void BrindleCalendarApp::_write_after_first_frame(const QString& key, std::function<void()> write)
{
    if (first_frame_shown_)
        _defer(0, std::move(write), key);
    else
        writes_after_first_frame_.emplace_back(key, std::move(write));
}

void BrindleCalendarApp::_start_media()
{
    if (ui_.media_thread || !media_pending_)
        return;
    _create_media_thread();
    _create_media_players();
    media_pending_ = false;
    if (reminder_services_)
        reminder_services_->media_ready();
}

void BrindleCalendarApp::_create_media_thread()
{
    ui_.media_thread = new GuardedThread;
    ui_.media_thread->setObjectName(QStringLiteral("media"));
    start_thread(ui_.media_thread);
}

void _prefer_ffmpeg_media_backend()
{
    // The GStreamer back end crashes without its plugins; ffmpeg is built in.
    // Read once, when the first player is made.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

void BrindleCalendarApp::_create_media_players()
{
    _prefer_ffmpeg_media_backend();
    // The ffmpeg back end's own player object and its position timer are not
    // children of QMediaPlayer: made on another thread and moved, they would
    // stay there and positions would stop coming. So the players are made on
    // the media thread itself (and load their back ends there), the GUI
    // thread waiting as it did before.
    auto* maker = new QObject;
    maker->moveToThread(ui_.media_thread);
    QMetaObject::invokeMethod(
        maker,
        [this, maker] {
            _make_media_players_here();
            delete maker;
        },
        Qt::BlockingQueuedConnection);
    is_music_playing_ = false;
    connect(ui_.player, &DeferredMediaPlayer::playingChanged, this,
            [this](bool playing) { is_music_playing_ = playing; });
    for (DeferredMediaPlayer* p : {ui_.player, ui_.sch_player, ui_.sch_tip_player})
        connect(p, &DeferredMediaPlayer::playbackFailed, this,
                [this](const QUrl& source, const QString& reason, const QString& detail) {
                    media_failures_.note(fs_path_of_local_url(source), reason, detail);
                });
    if (reminder_services_) {
        ReminderSoundWatch* watch = &reminder_services_->sound_watch();
        connect(ui_.player, &DeferredMediaPlayer::playingChanged, watch, &ReminderSoundWatch::playing_changed);
        connect(ui_.player, &DeferredMediaPlayer::playbackFailed, watch,
                [watch](const QUrl& source, const QString& reason) {
                    watch->playback_failed(fs_path_of_local_url(source), reason);
                });
        for (DeferredMediaPlayer* p : {ui_.player, ui_.sch_player, ui_.sch_tip_player})
            connect(p, &DeferredMediaPlayer::audioOutputMissing, watch, &ReminderSoundWatch::output_missing);
    }
}

void BrindleCalendarApp::_make_media_players_here()
{
    ui_.player = new DeferredMediaPlayer;
    try {
        const QString wav = QCoreApplication::applicationDirPath() + QStringLiteral("/reminder.wav");
        if (QFileInfo::exists(wav))
            ui_.player->setSource(fs_local_file_url(wav));
    } catch (const std::exception& e) {
        print_diagnostic_line(QStringLiteral("加载提醒音乐失败: ") + QString::fromUtf8(e.what()));
    }
    ui_.sch_player = new DeferredMediaPlayer;
    ui_.sch_tip_player = new DeferredMediaPlayer;
    features_.timetable->attach_players(ui_.sch_player, ui_.sch_tip_player);
}

void BrindleCalendarApp::_stop_media_thread()
{
    // Deletions are posted before the loop is asked to quit, so the objects
    // are destroyed on the thread that owns them.
    for (DeferredMediaPlayer* p : {ui_.player, ui_.sch_player, ui_.sch_tip_player})
        if (p)
            p->deleteLater();
    ui_.player = nullptr;
    ui_.sch_player = nullptr;
    ui_.sch_tip_player = nullptr;
    media_pending_ = false;

    if (!ui_.media_thread)
        return;
    GuardedThread* thread = ui_.media_thread;
    ui_.media_thread = nullptr;
    if (thread->isRunning()) {
        thread->quit();
        // Within the close's budget when the window is closing.
        const int bound = _exit_capped_ms(MEDIA_THREAD_WAIT_MS);
        if (!_live_thread_gate_wait(thread, bound) || thread->isRunning()) {
            // Never terminated: a thread killed inside the audio stack can
            // take the exit down with it. It is left to the process exit.
            _log_note(QStringLiteral("媒体线程 %1 ms 内未结束，继续退出").arg(bound));
            return;
        }
    }
    _release_live_thread(thread);
    delete thread;
}

} // namespace brindle
