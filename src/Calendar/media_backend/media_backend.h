#pragma once
// The media back end: a library of its own, opened at the first play, so that
// the program starts without Qt Multimedia and the audio and codec libraries
// it brings (a dozen libraries to map and bind before main).
class QObject;

extern "C" {
// A QMediaPlayer with its own QAudioOutput, both children of `owner`.
QObject* brindle_media_make_player(QObject* owner);
// Whether the system has an audio output now.
bool brindle_media_has_audio_output();
}
