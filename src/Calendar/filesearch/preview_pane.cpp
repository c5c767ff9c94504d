#include "Calendar/filesearch/preview_pane.h"

#include "Calendar/core/live_threads.h"
#include "Calendar/filesearch/square_preview.h"
#include "Calendar/search_support/size_time_text.h"
#include "Calendar/winshell/shell_open.h"
#include "Calendar/winshell/shell_thumbnails.h"
#include "Calendar/winshell/thumbnail_cache.h"
#include "Calendar/winshell/video_frame_extractor.h"
#include "Calendar/winshell/video_thumbnails.h"
#include "platform/byte_paths.h"
#include "platform/os_error_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>

namespace brindle {

namespace preview_pane_detail {

const QSet<QString>& image_extensions()
{
    static const QSet<QString> set = {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".ico", ".webp"};
    return set;
}

const QSet<QString>& video_extensions()
{
    static const QSet<QString> set = {".mp4", ".mkv",  ".avi", ".mov", ".wmv",  ".mpg", ".mpeg",
                                      ".flv", ".webm", ".m4v", ".ts",  ".rmvb", ".3gp"};
    return set;
}

const QSet<QString>& text_extensions()
{
    static const QSet<QString> set = {
        ".bat",   ".c",    ".cc",           ".cfg",  ".cjs",       ".cmd",  ".conf",       ".cpp",  ".cs",  ".csproj",
        ".css",   ".csv",  ".editorconfig", ".env",  ".gitignore", ".go",   ".h",          ".hpp",  ".htm", ".html",
        ".ini",   ".java", ".js",           ".json", ".json5",     ".jsx",  ".kt",         ".less", ".log", ".lua",
        ".m",     ".md",   ".mjs",          ".perl", ".php",       ".pl",   ".properties", ".ps1",  ".py",  ".pyw",
        ".r",     ".rb",   ".reg",          ".rs",   ".rst",       ".sass", ".scss",       ".sh",   ".sln", ".sql",
        ".swift", ".toml", ".ts",           ".tsv",  ".tsx",       ".txt",  ".vbs",        ".vue",  ".xml", ".yaml",
        ".yml"};
    return set;
}

constexpr int kTextHead = 2000;
const char* const kPictureUrl = "brindle-preview://picture/";

std::optional<std::pair<qint64, double>> size_and_mtime(const QString& p)
{
    struct stat st { };
    if (!stat_path(p, &st))
        return std::nullopt;
    return std::make_pair(qint64(st.st_size), double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9);
}

QString errno_text(int e)
{
    return os_error_text(e);
}

// The last name of a path as the index spells it.
QString last_name(const QString& p)
{
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// An image file decoded from its bytes; null when it cannot be read or is
// no picture.
QImage read_image(const QString& p)
{
    QByteArray bytes;
    if (!read_path_head(p, std::numeric_limits<int>::max(), &bytes))
        return {};
    return QImage::fromData(bytes);
}

} // namespace preview_pane_detail

using namespace preview_pane_detail;

QString _preview_extension(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    int lead = 0;
    while (lead < name.size() && name[lead] == QLatin1Char('.'))
        ++lead;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < lead ? QString() : name.mid(dot).toLower();
}

PreviewKind _preview_kind_of(const QString& path)
{
    const QString ext = _preview_extension(path);
    if (image_extensions().contains(ext))
        return PreviewKind::Image;
    if (video_extensions().contains(ext)) // before text: ".ts" is both
        return PreviewKind::Video;
    if (!text_extensions().contains(ext))
        return PreviewKind::Other;
    return PreviewKind::Text;
}

PreviewPane::PreviewPane(SquarePreview* view, std::function<QStringList()> selected_paths, QObject* parent)
    : QObject(parent), view_(view), selected_paths_(std::move(selected_paths))
{
    make_worker_ = [](const QString& p) {
        // Only a real cover beats the first frame: the desktop route would
        // otherwise answer with the file's icon before ffmpeg is tried, and
        // the icon is what a failed extraction shows anyway.
        VideoRoutes routes = VideoRoutes::standard();
        routes.shell = [](const QString& video) -> std::optional<QString> {
            if (!cached_thumbnail(video))
                return std::nullopt;
            return _video_thumbnail_windows(video);
        };
        return new VideoFrameExtractor(p, routes);
    };
}

void PreviewPane::_on_file_selection_changed()
{
    if (!view_)
        return;
    ++gen_;
    const QStringList paths = selected_paths_ ? selected_paths_() : QStringList();
    if (paths.isEmpty()) {
        view_->setPlainText(QStringLiteral("未选择文件"));
        return;
    }
    const QString p = paths.first();
    if (path_is_dir(p)) {
        show_folder(p);
        return;
    }
    switch (_preview_kind_of(p)) {
    case PreviewKind::Image: {
        const QImage image = read_image(p);
        if (image.isNull() || !show_picture(image))
            show_info(p, QStringLiteral("非文本文件"));
        return;
    }
    case PreviewKind::Video:
        _preview_video_async(p);
        return;
    case PreviewKind::Other:
        show_icon_or_info(p, QStringLiteral("非文本文件"));
        return;
    case PreviewKind::Text:
        show_text(p);
        return;
    }
}

QSize PreviewPane::_preview_avail_size() const
{
    if (!view_)
        return {24, 24};
    QSize room = view_->viewport()->size();
    if (room.width() < 20 || room.height() < 20)
        room = view_->size();
    return {std::max(24, room.width() - 16), std::max(24, room.height() - 16)};
}

void PreviewPane::show_folder(const QString& p)
{
    const int fd = open_path(p, O_RDONLY | O_DIRECTORY);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        const int e = errno;
        if (fd >= 0)
            ::close(fd);
        errno = e;
        view_->setPlainText(QStringLiteral("无法读取: ") + errno_text(errno));
        return;
    }
    int entries = 0;
    while (const dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            ++entries;
    ::closedir(dir);
    const auto meta = size_and_mtime(p);
    if (!meta) {
        view_->setPlainText(QStringLiteral("无法读取: ") + errno_text(errno));
        return;
    }
    view_->setPlainText(QStringLiteral("文件夹\n") + p + QStringLiteral("\n条目数: %1\n修改时间: ").arg(entries)
                        + _format_mtime(meta->second));
}

void PreviewPane::show_text(const QString& p)
{
    // Enough bytes for the head even when every character takes four.
    QByteArray bytes;
    if (!read_path_head(p, qint64(kTextHead) * 4 + 8, &bytes)) {
        view_->setPlainText(QStringLiteral("无法预览: ") + errno_text(errno));
        return;
    }
    QString text = QStringDecoder(QStringDecoder::Utf8)(bytes);
    text.remove(QChar::ReplacementCharacter); // undecodable bytes are dropped
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const auto meta = size_and_mtime(p);
    if (!meta) {
        view_->setPlainText(QStringLiteral("无法预览: ") + errno_text(errno));
        return;
    }
    view_->setPlainText(QStringLiteral("文件: ") + last_name(p) + QStringLiteral("\n大小: ")
                        + _format_size(std::int64_t(meta->first)) + QStringLiteral("\n修改: ")
                        + _format_mtime(meta->second) + QStringLiteral("\n\n预览:\n") + text.left(kTextHead));
}

bool PreviewPane::show_picture(const QImage& image)
{
    const QSize room = _preview_avail_size();
    const QImage scaled = image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return false;
    // A fresh document each time, so old pictures do not pile up as resources.
    auto* doc = new QTextDocument(view_);
    const QUrl name(QString::fromLatin1(kPictureUrl) + QString::number(gen_));
    doc->addResource(QTextDocument::ImageResource, name, scaled);
    doc->setHtml(QStringLiteral("<div style=\"text-align:center;padding-top:8px;\"><img src=\"%1\"></div>")
                     .arg(name.toString()));
    // The view deletes its own first document; the later ones are ours.
    QTextDocument* old = view_->document();
    const bool ours = old && old->parent() == view_;
    view_->setDocument(doc);
    if (ours)
        old->deleteLater();
    return true;
}

void PreviewPane::show_info(const QString& p, const QString& kind)
{
    QString text = QStringLiteral("文件: ") + last_name(p) + QStringLiteral("\n类型: ") + kind + QLatin1Char('\n');
    if (const auto meta = size_and_mtime(p))
        text += QStringLiteral("大小: ") + _format_size(std::int64_t(meta->first)) + QStringLiteral("\n修改: ")
            + _format_mtime(meta->second);
    view_->setPlainText(text);
}

void PreviewPane::show_icon_or_info(const QString& p, const QString& kind)
{
    const std::optional<QImage> icon = _shell_file_thumbnail(p, 256);
    if (!icon || icon->isNull() || !show_picture(*icon))
        show_info(p, kind);
}

void PreviewPane::_preview_video_async(const QString& p)
{
    _open_diag(QStringLiteral("preview start: ") + p);
    view_->setPlainText(QStringLiteral("正在生成视频预览…"));
    if (running_) {
        // The running extraction is for an older selection: stop its ffmpeg
        // and let this one wait until it has ended.
        running_->requestInterruption();
        waiting_ = std::make_pair(p, gen_);
        return;
    }
    start_worker(p, gen_);
}

void PreviewPane::start_worker(const QString& p, qint64 gen)
{
    VideoFrameExtractor* w = make_worker_(p);
    running_ = w;
    connect(w, &VideoFrameExtractor::frameReady, this, [this, p, gen](const QString& png) { on_frame(png, p, gen); });
    connect(w, &VideoFrameExtractor::failed, this, [this, p, gen] { on_failed(p, gen); });
    connect(w, &QThread::finished, this, [this] { on_worker_finished(); });
    connect(w, &QThread::finished, w, &QObject::deleteLater);
    start_thread(w);
}

void PreviewPane::on_worker_finished()
{
    running_ = nullptr;
    if (!waiting_)
        return;
    const auto [p, gen] = *waiting_;
    waiting_.reset();
    if (gen == gen_) // still what the pane is waiting for
        start_worker(p, gen);
}

void PreviewPane::on_frame(const QString& png, const QString& p, qint64 gen)
{
    const QImage frame(png);
    QFile::remove(png); // the worker's file in our private folder, read once
    if (gen != gen_ || !view_)
        return;
    _open_diag(QStringLiteral("preview ok: ") + png);
    if (frame.isNull() || !show_picture(frame))
        show_icon_or_info(p, QStringLiteral("视频文件"));
}

void PreviewPane::on_failed(const QString& p, qint64 gen)
{
    if (gen != gen_ || !view_)
        return;
    _open_diag(QStringLiteral("preview failed: ") + p);
    show_icon_or_info(p, QStringLiteral("视频文件"));
}

} // namespace brindle

#include "moc_preview_pane.cpp"
