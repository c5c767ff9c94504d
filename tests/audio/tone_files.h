#pragma once
// Test sounds and what a recording of them holds: WAV files of sine tones,
// and per window of a recording its loudness and pitch.
#include <QString>

#include <vector>

namespace brindle::test {

struct ToneSegment {
    double hertz;
    double seconds;
};

// 16-bit mono PCM at 44.1 kHz, the segments one after another; `path` is
// spelled as fs_decode spells the name's bytes.
void write_tone_wav(const QString& path, const std::vector<ToneSegment>& segments);

struct SoundWindow {
    double rms = 0;   // 0 … 1 of full scale
    double hertz = 0; // from the zero crossings; meaningful for one tone
};

// Consecutive windows of `window_ms`.
std::vector<SoundWindow> sound_windows(const std::vector<qint16>& samples, int rate, int window_ms = 250);

// Windows louder than the null sink's silence.
inline bool audible(const SoundWindow& w)
{
    return w.rms > 0.02;
}
// A window that holds `hertz` (within 5 %).
inline bool holds_tone(const SoundWindow& w, double hertz)
{
    return audible(w) && w.hertz > hertz * 0.95 && w.hertz < hertz * 1.05;
}

} // namespace brindle::test
