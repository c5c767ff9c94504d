#include "Calendar/media_backend/media_backend.h"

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
    return !QMediaDevices::audioOutputs().isEmpty();
}
