#pragma once
// The media back end: a library of its own, opened at the first play, so that
// the program starts without Qt Multimedia and the audio and codec libraries
// it brings (a dozen libraries to map and bind before main).
class QObject;

extern "C" {
// A QMediaPlayer with its own QAudioOutput, both children of `owner`.
QObject* brindle_media_make_player(QObject* owner);
// Whether the system has an audio output now. The audio server is asked
// first, and Qt Multimedia's device list only once a server with an output
// answers: Qt connects to the server once per process and never again, so a
// device query made before the server is up would keep every later sound
// silent.
bool brindle_media_has_audio_output();
// Points the player's audio output at the system's default output when the
// device it was made with is gone (a server restarted, a sink replaced).
void brindle_media_follow_default_output(QObject* player);
}
