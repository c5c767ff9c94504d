#pragma once
// The side bar's preview of the first path of the batch list: a note when
// nothing is chosen, a folder summary, a picture, a video's cover or first
// frame, the head of a text file, or the file's icon. Pictures go into the
// view's document as in-memory resources, so no file name ever enters its
// HTML and nothing is left in a temporary folder. Video frames come from one
// worker at a time: a newer video waits in a single slot and supersedes the
// running extraction (its ffmpeg is killed); every result carries the
// generation of the selection it was made for, and one that arrives after
// the selection moved on is dropped. GUI thread only.
#include "Calendar/winshell/video_frame_extractor.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QImage;

namespace brindle {

class SquarePreview;

// The kind of preview a path gets by its extension (lower-cased, from the
// last dot of the name, dots at its start not counting).
enum class PreviewKind { Image, Video, Other, Text };
PreviewKind _preview_kind_of(const QString& path);
QString _preview_extension(const QString& path);

class PreviewPane : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewPane)
public:
    PreviewPane(SquarePreview* view, std::function<QStringList()> selected_paths, QObject* parent = nullptr);

    void _on_file_selection_changed();
    QSize _preview_avail_size() const;

    // Replaces the maker of one video's frame worker (tests).
    using WorkerMaker = std::function<VideoFrameExtractor*(const QString& path)>;
    void set_make_worker(WorkerMaker make) { make_worker_ = std::move(make); }

    qint64 generation() const { return gen_; }
    VideoFrameExtractor* running_worker() const { return running_.data(); }

private:
    void show_folder(const QString& p);
    void show_text(const QString& p);
    bool show_picture(const QImage& image);
    void show_info(const QString& p, const QString& kind);
    void show_icon_or_info(const QString& p, const QString& kind);
    void _preview_video_async(const QString& p);
    void start_worker(const QString& p, qint64 gen);
    void on_frame(const QString& png, const QString& p, qint64 gen);
    void on_failed(const QString& p, qint64 gen);
    void on_worker_finished();

    QPointer<SquarePreview> view_;
    std::function<QStringList()> selected_paths_;
    WorkerMaker make_worker_; // one video's frame worker
    qint64 gen_ = 0;
    QPointer<VideoFrameExtractor> running_;
    std::optional<std::pair<QString, qint64>> waiting_; // one video waits
};

} // namespace brindle
