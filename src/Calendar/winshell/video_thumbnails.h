#pragma once
// A video's still picture as a PNG file owned by the caller: the desktop's
// cached cover (else the file's icon), or the first frame written by an
// outside ffmpeg. The video is never opened inside this process.
#include <QString>

#include <functional>
#include <optional>

namespace brindle {

// The desktop route, trying in order: a cached thumbnail only; a thumbnail,
// else the file's icon; the same shrunk to fit `size`. The file is named
// "brindle_cal_vt_<ms>.png".
std::optional<QString> _video_thumbnail_windows(const QString& path, int size = 256);

struct FfmpegRun {
    int timeout_ms = 12000; // killed at this limit
    QString search_path;    // empty: $PATH
    // Polled while ffmpeg runs: true kills it (a newer preview wants the slot).
    std::function<bool()> cancelled;
};

// ffmpeg from the search path (never the current folder), started without a
// shell: -y -i <path> -frames:v 1 -vf scale=<size>:-1 <out>, all standard
// streams on the null device. Success is a non-empty "brindle_cal_vf_<ms>.png".
std::optional<QString> _video_thumbnail_ffmpeg(const QString& path, int size = 256, const FfmpegRun& run = {});

// The first executable named "ffmpeg" or "ffmpeg.exe" on `search_path`,
// skipping empty, "." and relative entries; empty when there is none.
QString find_ffmpeg(const QString& search_path);

} // namespace brindle
