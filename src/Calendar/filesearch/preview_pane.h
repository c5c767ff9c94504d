#pragma once
// The side bar's preview of the first path of the batch list: a note when
// nothing is chosen, a folder summary, a picture, a video's cover or first
// frame, the head of a text file, or the file's icon. Pictures go into the
// view's document as in-memory resources, so no file name ever enters its
// HTML and nothing is left in a temporary folder. Video frames come from one
// worker at a time: a newer video waits in a single slot and supersedes the
// running extraction (its ffmpeg is killed); every result carries the
// generation of the selection it was made for, and one that arrives after
// the selection moved on is dropped. What the pane shows is read off the
// GUI thread the same way (preview_read.h): one read at a time, a newer
// selection waiting in a single slot. GUI thread only.
#include "Calendar/filesearch/preview_read.h"
#include "Calendar/winshell/video_frame_extractor.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace brindle {

class SquarePreview;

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

    // Replaces the read of what a path shows (tests).
    using Reader = std::function<PreviewRead(const QString& path, const QSize& room)>;
    void set_reader(Reader read) { reader_ = std::move(read); }

    qint64 generation() const { return gen_; }
    // The pane shows what the last selection asked for (a video's frame may
    // still be on its way).
    bool settled() const { return shown_gen_ == gen_; }
    VideoFrameExtractor* running_worker() const { return running_.data(); }

private:
    void start_read(const QString& p, qint64 gen);
    void on_read(const PreviewRead& read, const QString& p, qint64 gen);
    bool show_picture(const QImage& image);
    // The icon the last read found, else its info text.
    void show_icon_or_info();
    void _preview_video_async(const QString& p);
    void start_worker(const QString& p, qint64 gen);
    void on_frame(const QString& png, qint64 gen);
    void on_failed(const QString& p, qint64 gen);
    void on_worker_finished();

    QPointer<SquarePreview> view_;
    std::function<QStringList()> selected_paths_;
    WorkerMaker make_worker_; // one video's frame worker
    Reader reader_;
    qint64 gen_ = 0;
    qint64 shown_gen_ = 0;
    QPointer<QThread> reading_;
    std::optional<std::pair<QString, qint64>> waiting_read_; // one read waits
    PreviewRead read_;                                       // the shown read's text and icon, for a video's fallback
    QPointer<VideoFrameExtractor> running_;
    std::optional<std::pair<QString, qint64>> waiting_; // one video waits
};

} // namespace brindle
