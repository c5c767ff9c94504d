// The media thread: a plain event-loop thread that owns the reminder player
// and the two timetable players, so slow media start and stop calls never
// block the GUI thread. The GUI reaches them only through queued calls. Each
// player loads the media back end (plug-in, codecs, audio client) at its
// first play, not when it is made.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/app/app_reminder_services.h"
#include "Calendar/app/deferred_media_player.h"

#include "Calendar/core/console_diagnostic.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/reminders/reminder_sound_watch.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>
#include <utility>

namespace brindle {

namespace {
constexpr int MEDIA_THREAD_WAIT_MS = 3000;
}

void BrindleCalendarApp::_after_first_frame()
{
    // The players and their thread come after the first frame (or with a
    // sound asked for before it); the media back end itself only with the
    // first sound played.
    _defer(0, [this] { _start_media(); }, QStringLiteral("media_init"));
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
    if (media_thread_ || !media_pending_)
        return;
    _create_media_thread();
    _create_media_players();
    media_pending_ = false;
    if (reminder_services_)
        reminder_services_->media_ready();
}

void BrindleCalendarApp::_create_media_thread()
{
    media_thread_ = new GuardedThread;
    media_thread_->setObjectName(QStringLiteral("media"));
    start_thread(media_thread_);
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
    maker->moveToThread(media_thread_);
    QMetaObject::invokeMethod(maker, [this, maker] {
        _make_media_players_here();
        delete maker;
    }, Qt::BlockingQueuedConnection);
    is_music_playing_ = false;
    connect(player_, &DeferredMediaPlayer::playingChanged, this, [this](bool playing) { is_music_playing_ = playing; });
    if (reminder_services_) {
        ReminderSoundWatch* watch = &reminder_services_->sound_watch();
        connect(player_, &DeferredMediaPlayer::playingChanged, watch, &ReminderSoundWatch::playing_changed);
        for (DeferredMediaPlayer* p : {player_, sch_player_, sch_tip_player_})
            connect(p, &DeferredMediaPlayer::audioOutputMissing, watch, &ReminderSoundWatch::output_missing);
    }
}

void BrindleCalendarApp::_make_media_players_here()
{
    player_ = new DeferredMediaPlayer;
    try {
        const QString wav = QCoreApplication::applicationDirPath() + QStringLiteral("/reminder.wav");
        if (QFileInfo::exists(wav))
            player_->setSource(QUrl::fromLocalFile(wav));
    } catch (const std::exception& e) {
        print_diagnostic_line(QStringLiteral("加载提醒音乐失败: ") + QString::fromUtf8(e.what()));
    }
    sch_player_ = new DeferredMediaPlayer;
    sch_tip_player_ = new DeferredMediaPlayer;
    features_.timetable->attach_players(sch_player_, sch_tip_player_);
}

void BrindleCalendarApp::_stop_media_thread()
{
    // Deletions are posted before the loop is asked to quit, so the objects
    // are destroyed on the thread that owns them.
    for (DeferredMediaPlayer* p : {player_, sch_player_, sch_tip_player_})
        if (p)
            p->deleteLater();
    player_ = nullptr;
    sch_player_ = nullptr;
    sch_tip_player_ = nullptr;
    media_pending_ = false;

    if (!media_thread_)
        return;
    GuardedThread* thread = media_thread_;
    media_thread_ = nullptr;
    if (thread->isRunning()) {
        thread->quit();
        if (!thread->wait(MEDIA_THREAD_WAIT_MS)) {
            // Never terminated: a thread killed inside the audio stack can
            // take the exit down with it. It is left to the process exit.
            _log_note(QStringLiteral("媒体线程 %1 ms 内未结束，继续退出").arg(MEDIA_THREAD_WAIT_MS));
            return;
        }
    }
    _release_live_thread(thread);
    delete thread;
}

} // namespace brindle
