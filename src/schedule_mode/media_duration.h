#pragma once
// Playing time of a media file from its header alone. A duration probe
// (libavformat by default) names the file's container; what it does not
// know is read as a PCM WAV file. Every failure gives 0.0 seconds.
// Reentrant: called from the GUI thread and the playback engine's thread.
#include <QString>
#include <functional>
#include <optional>

namespace brindle::schedule_mode {

// The probe's answer: the stream length (0.0 when the container is known but
// carries none), or nullopt when it does not identify the file or fails.
using DurationProbe = std::function<std::optional<double>(const QString& path)>;

double media_duration_sec(const QString& path);

// libavformat: probe size and analysis time capped, nothing decoded.
std::optional<double> libav_duration_probe(const QString& path);
// Frames of the "data" chunk over the "fmt " chunk's rate; nullopt when the
// file is no readable PCM WAV file.
std::optional<double> wav_header_duration(const QString& path);

// Replaces the process's duration probe while it lives (tests and fakes), and
// puts the previous one back when it ends.
class ScopedDurationProbe {
public:
    explicit ScopedDurationProbe(DurationProbe probe);
    ~ScopedDurationProbe();
    ScopedDurationProbe(const ScopedDurationProbe&) = delete;
    ScopedDurationProbe& operator=(const ScopedDurationProbe&) = delete;

private:
    DurationProbe previous_;
};

} // namespace brindle::schedule_mode
