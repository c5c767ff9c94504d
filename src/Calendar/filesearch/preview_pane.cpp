#include "Calendar/filesearch/preview_pane.h"

#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/filesearch/square_preview.h"
#include "Calendar/winshell/shell_open.h"
#include "Calendar/winshell/thumbnail_cache.h"
#include "Calendar/winshell/video_frame_extractor.h"
#include "Calendar/winshell/video_thumbnails.h"

#include <QFile>
#include <QImage>
#include <QTextDocument>
#include <QUrl>

#include <memory>

namespace brindle {

namespace preview_pane_detail {

const char* const kPictureUrl = "brindle-preview://picture/";

} // namespace preview_pane_detail

using namespace preview_pane_detail;

PreviewPane::PreviewPane(SquarePreview* view, std::function<QStringList()> selected_paths, QObject* parent)
    : QObject(parent), view_(view), selected_paths_(std::move(selected_paths)), reader_(read_preview)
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
        shown_gen_ = gen_;
        return;
    }
    // What the pane shows is read off this thread: a slow disk or a large
    // picture never holds the window. The pane keeps what it shows until
    // then; one read runs at a time, and a newer selection waits for it in
    // a single slot.
    if (reading_) {
        waiting_read_ = std::make_pair(paths.first(), gen_);
        return;
    }
    start_read(paths.first(), gen_);
}

void PreviewPane::start_read(const QString& p, qint64 gen)
{
    auto read = std::make_shared<PreviewRead>();
    GuardedThread* t =
        GuardedThread::create([read, p, room = _preview_avail_size(), reader = reader_] { *read = reader(p, room); });
    t->setObjectName(QStringLiteral("preview_read"));
    reading_ = t;
    connect(t, &QThread::finished, this, [this, read, p, gen] { on_read(*read, p, gen); });
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    start_thread(t);
}

void PreviewPane::on_read(const PreviewRead& read, const QString& p, qint64 gen)
{
    reading_ = nullptr;
    if (waiting_read_) {
        const auto [next, next_gen] = *waiting_read_;
        waiting_read_.reset();
        if (next_gen == gen_) {
            start_read(next, next_gen);
            return;
        }
    }
    if (gen != gen_ || !view_)
        return;
    shown_gen_ = gen;
    read_ = read;
    read_.picture = QImage(); // shown, or given up for the text
    switch (read.show) {
    case PreviewRead::Show::Text:
        view_->setPlainText(read.text);
        return;
    case PreviewRead::Show::Picture:
        if (read.picture.isNull() || !show_picture(read.picture))
            view_->setPlainText(read.text);
        return;
    case PreviewRead::Show::Video:
        _preview_video_async(p);
        return;
    case PreviewRead::Show::IconOrInfo:
        show_icon_or_info();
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

void PreviewPane::show_icon_or_info()
{
    const std::optional<QImage> icon = read_.icon ? shell_icon_image(*read_.icon) : std::nullopt;
    if (!icon || icon->isNull() || !show_picture(*icon))
        view_->setPlainText(read_.text);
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
    connect(w, &VideoFrameExtractor::frameReady, this, [this, gen](const QString& png) { on_frame(png, gen); });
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

void PreviewPane::on_frame(const QString& png, qint64 gen)
{
    const QImage frame(png);
    QFile::remove(png); // the worker's file in our private folder, read once
    if (gen != gen_ || !view_)
        return;
    _open_diag(QStringLiteral("preview ok: ") + png);
    if (frame.isNull() || !show_picture(frame))
        show_icon_or_info();
}

void PreviewPane::on_failed(const QString& p, qint64 gen)
{
    if (gen != gen_ || !view_)
        return;
    _open_diag(QStringLiteral("preview failed: ") + p);
    show_icon_or_info();
}

} // namespace brindle

#include "moc_preview_pane.cpp"
