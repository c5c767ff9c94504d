#pragma once
// Makes a video's preview picture on a worker thread, so the GUI never waits
// for the thumbnail cache or ffmpeg: the desktop route first, ffmpeg second.
// Exactly one of frameReady and failed is emitted per run. Start it through
// start_thread; it cannot be cancelled and ends within the ffmpeg limit.
#include "Calendar/core/guarded_thread.h"

#include <QString>

#include <functional>
#include <optional>

namespace brindle {

struct VideoRoutes {
    std::function<std::optional<QString>(const QString& path)> shell;
    std::function<std::optional<QString>(const QString& path)> ffmpeg;

    static VideoRoutes standard();
};

class VideoFrameExtractor : public GuardedThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VideoFrameExtractor)
public:
    explicit VideoFrameExtractor(const QString& path, VideoRoutes routes = VideoRoutes::standard());

signals:
    void frameReady(const QString& png_path);
    void failed();

protected:
    void work() override;

private:
    const QString path_;
    VideoRoutes routes_;
};

// The file's icon (desktop theme, else Qt's file-type icon, at most
// size × size) saved as "brindle_calendar_preview_<ms>.png"; GUI thread.
std::optional<QString> _preview_snapshot_path(const QString& p, int size = 256);

} // namespace brindle
