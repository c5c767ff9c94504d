#include "Calendar/winshell/video_frame_extractor.h"

#include "Calendar/winshell/private_temp_files.h"
#include "Calendar/winshell/shell_thumbnails.h"
#include "Calendar/winshell/video_thumbnails.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>

namespace brindle {

namespace {

std::optional<QString> try_route(const std::function<std::optional<QString>(const QString&)>& route,
                                 const QString& path)
{
    if (!route)
        return std::nullopt;
    try {
        std::optional<QString> result = route(path);
        if (result && result->isEmpty())
            return std::nullopt;
        return result;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

VideoRoutes VideoRoutes::standard()
{
    return {[](const QString& p) { return _video_thumbnail_windows(p); },
            [](const QString& p) {
                // The route runs on the extractor's thread: an interruption
                // there means a newer preview superseded this one.
                FfmpegRun run;
                run.cancelled = [] { return QThread::currentThread()->isInterruptionRequested(); };
                return _video_thumbnail_ffmpeg(p, 256, run);
            }};
}

VideoFrameExtractor::VideoFrameExtractor(const QString& path, VideoRoutes routes)
    : GuardedThread(nullptr), path_(path), routes_(std::move(routes))
{
}

void VideoFrameExtractor::work()
{
    std::optional<QString> png = try_route(routes_.shell, path_);
    if (!png)
        png = try_route(routes_.ffmpeg, path_);
    if (png)
        emit frameReady(*png);
    else
        emit failed();
}

std::optional<QString> _preview_snapshot_path(const QString& p, int size)
{
    try {
        std::optional<QImage> image = _shell_file_thumbnail(p, size);
        if (!image || image->isNull()) {
            const QIcon icon = QFileIconProvider().icon(QFileInfo(p));
            image = icon.pixmap(size, size).toImage();
        }
        if (!image || image->isNull())
            return std::nullopt;
        const QString out = reserve_preview_png(QStringLiteral("brindle_calendar_preview_"));
        if (out.isEmpty())
            return std::nullopt;
        if (image->save(out, "PNG"))
            return out;
        QFile::remove(out);
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace brindle

#include "moc_video_frame_extractor.cpp"
