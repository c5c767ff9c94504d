#include "Calendar/winshell/video_thumbnails.h"

#include "Calendar/winshell/private_temp_files.h"
#include "Calendar/winshell/shell_thumbnails.h"
#include "Calendar/winshell/thumbnail_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QElapsedTimer>
#include <QProcess>

#include <functional>

namespace brindle {

namespace {

std::optional<QString> save_preview(const QImage& image, const QString& prefix)
{
    const QString out = reserve_preview_png(prefix);
    if (out.isEmpty())
        return std::nullopt;
    if (image.save(out, "PNG") && QFileInfo(out).size() > 0)
        return out;
    QFile::remove(out);
    return std::nullopt;
}

} // namespace

std::optional<QString> _video_thumbnail_windows(const QString& path, int size)
{
    try {
        if (!QFileInfo(path).isFile())
            return std::nullopt;
        const int edge = std::max(1, size);
        // Same order as the shell's image factory flags.
        const std::function<std::optional<QImage>()> attempts[] = {
            [&] { return cached_thumbnail(path); },
            [&]() -> std::optional<QImage> {
                if (auto cached = cached_thumbnail(path))
                    return cached;
                return _shell_file_thumbnail(path, edge);
            },
            [&]() -> std::optional<QImage> {
                std::optional<QImage> image = cached_thumbnail(path);
                if (!image)
                    image = _shell_file_thumbnail(path, edge);
                if (!image)
                    return std::nullopt;
                return image->scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            },
        };
        for (const auto& attempt : attempts) {
            const std::optional<QImage> image = attempt();
            if (!image || image->isNull())
                continue;
            if (auto saved = save_preview(*image, QStringLiteral("brindle_cal_vt_")))
                return saved;
        }
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

QString find_ffmpeg(const QString& search_path)
{
    const QStringList entries = search_path.split(QLatin1Char(':'));
    for (const QString& name : {QStringLiteral("ffmpeg"), QStringLiteral("ffmpeg.exe")}) {
        for (const QString& entry : entries) {
            // The current folder may be a folder of scanned user files.
            if (entry.isEmpty() || entry == QLatin1String(".") || QDir::isRelativePath(entry))
                continue;
            const QFileInfo candidate(QDir(entry).filePath(name));
            if (candidate.isFile() && candidate.isExecutable())
                return candidate.absoluteFilePath();
        }
    }
    return QString();
}

std::optional<QString> _video_thumbnail_ffmpeg(const QString& path, int size, const FfmpegRun& run)
{
    try {
        const QString program = find_ffmpeg(run.search_path.isEmpty() ? qEnvironmentVariable("PATH") : run.search_path);
        if (program.isEmpty())
            return std::nullopt;
        const QString out = reserve_preview_png(QStringLiteral("brindle_cal_vf_"));
        if (out.isEmpty())
            return std::nullopt;
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        // An absolute input path can never be read as an option or protocol.
        process.start(program,
                      {QStringLiteral("-y"), QStringLiteral("-i"), QFileInfo(path).absoluteFilePath(),
                       QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                       QStringLiteral("scale=%1:-1").arg(size), out});
        bool finished = false;
        if (process.waitForStarted(run.timeout_ms)) {
            QElapsedTimer clock;
            clock.start();
            while (!finished && clock.elapsed() < run.timeout_ms && !(run.cancelled && run.cancelled()))
                finished = process.waitForFinished(int(std::min<qint64>(100, run.timeout_ms - clock.elapsed())));
        }
        if (!finished && process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
        if (finished && QFileInfo(out).size() > 0)
            return out;
        QFile::remove(out); // our own reservation, never a file of someone else
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace brindle
