#include "Calendar/media_backend/media_backend.h"

#include "Calendar/media_backend/audio_server_probe.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>

extern "C" QObject* brindle_media_make_player(QObject* owner)
{
    auto* player = new QMediaPlayer(owner);
    player->setAudioOutput(new QAudioOutput(owner));
    return player;
}

extern "C" bool brindle_media_has_audio_output()
{
    return brindle::audio_server_has_output() && !QMediaDevices::audioOutputs().isEmpty();
}

extern "C" void brindle_media_follow_default_output(QObject* player)
{
    auto* media = qobject_cast<QMediaPlayer*>(player);
    QAudioOutput* output = media ? media->audioOutput() : nullptr;
    if (!output)
        return;
    if (!output->device().isNull() && QMediaDevices::audioOutputs().contains(output->device()))
        return;
    output->setDevice(QMediaDevices::defaultAudioOutput());
}
