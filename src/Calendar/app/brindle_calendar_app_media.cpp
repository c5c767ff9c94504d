// The media thread: a plain event-loop thread that owns the reminder player
// and the two timetable players, so slow media start and stop calls never
// block the GUI thread. The GUI reaches them only through queued calls.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/app/app_reminder_services.h"

#include "Calendar/core/console_diagnostic.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace brindle {

namespace {
constexpr int MEDIA_THREAD_WAIT_MS = 3000;
}

void BrindleCalendarApp::_after_first_frame()
{
    // Making the players loads the media back end (plug-ins, codecs): the
    // largest single cost of a start, none of which the first frame shows.
    _defer(0, [this] {
        if (_media_thread)
            return;
        _create_media_thread();
        _create_media_players();
        _media_pending = false;
        if (_reminder_services)
            _reminder_services->media_ready();
    }, QStringLiteral("media_init"));
}

void BrindleCalendarApp::_create_media_thread()
{
    _media_thread = new GuardedThread;
    _media_thread->setObjectName(QStringLiteral("media"));
    start_thread(_media_thread);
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
    // children of QMediaPlayer: made here and moved, they would stay on the
    // GUI thread and positions would stop coming. So the players are made on
    // the media thread itself, the GUI thread waiting as it did before.
    auto* maker = new QObject;
    maker->moveToThread(_media_thread);
    QMetaObject::invokeMethod(maker, [this, maker] {
        _make_media_players_here();
        delete maker;
    }, Qt::BlockingQueuedConnection);
    is_music_playing = false;
    connect(player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) { is_music_playing = state == QMediaPlayer::PlayingState; });
}

void BrindleCalendarApp::_make_media_players_here()
{
    player = new QMediaPlayer;
    _audio_output = new QAudioOutput;
    player->setAudioOutput(_audio_output);
    try {
        const QString wav = QCoreApplication::applicationDirPath() + QStringLiteral("/reminder.wav");
        if (QFileInfo::exists(wav))
            player->setSource(QUrl::fromLocalFile(wav));
    } catch (const std::exception& e) {
        print_diagnostic_line(QStringLiteral("加载提醒音乐失败: ") + QString::fromUtf8(e.what()));
    }
    _sch_player = new QMediaPlayer;
    _sch_audio = new QAudioOutput;
    _sch_player->setAudioOutput(_sch_audio);
    _sch_tip_player = new QMediaPlayer;
    _sch_tip_audio = new QAudioOutput;
    _sch_tip_player->setAudioOutput(_sch_tip_audio);
    features_.timetable->attach_players(_sch_player, _sch_tip_player);
}

void BrindleCalendarApp::_stop_media_thread()
{
    // Deletions are posted before the loop is asked to quit, so the objects
    // are destroyed on the thread that owns them.
    for (QObject* o : {static_cast<QObject*>(player), static_cast<QObject*>(_audio_output),
                       static_cast<QObject*>(_sch_player), static_cast<QObject*>(_sch_audio),
                       static_cast<QObject*>(_sch_tip_player), static_cast<QObject*>(_sch_tip_audio)})
        if (o)
            o->deleteLater();
    player = nullptr;
    _audio_output = nullptr;
    _sch_player = nullptr;
    _sch_audio = nullptr;
    _sch_tip_player = nullptr;
    _sch_tip_audio = nullptr;
    _media_pending = false;

    if (!_media_thread)
        return;
    GuardedThread* thread = _media_thread;
    _media_thread = nullptr;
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
