// The preview of the first chosen path: kinds by extension, folder and text
// summaries, pictures as in-memory resources, reads off the GUI thread and
// video frames from one worker at a time, late results dropped.
#include "Calendar/filesearch/preview_pane.h"
#include "Calendar/filesearch/square_preview.h"
#include "Calendar/winshell/private_temp_files.h"
#include "Calendar/winshell/video_frame_extractor.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Calendar/filesearch/qstring_print.h"

namespace brindle {
namespace {

TEST(PreviewKinds, ExtensionsDecideTheKind)
{
    struct Case {
        const char* path;
        PreviewKind kind;
    } cases[] = {
        {"/d/PHOTO.JPG", PreviewKind::Image},   {"/d/a.webp", PreviewKind::Image},
        {"/d/clip.ts", PreviewKind::Video},     {"/d/m.MKV", PreviewKind::Video},
        {"/d/.gitignore", PreviewKind::Other},  {"/d/.env", PreviewKind::Other},
        {"/d/notes.env", PreviewKind::Text},    {"/d/noext", PreviewKind::Other},
        {"/d/a.tar.gz", PreviewKind::Other},    {"/d/read.me.md", PreviewKind::Text},
        {"/d/..hidden.txt", PreviewKind::Text},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_preview_kind_of(QString::fromUtf8(c.path)), c.kind) << c.path;
}

class PreviewPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tree_.isValid());
        view_.resize(300, 300);
        pane_ = std::make_unique<PreviewPane>(&view_, [this] { return chosen_; });
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString p = tree_.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    void choose(const QString& p)
    {
        chosen_ = p.isEmpty() ? QStringList() : QStringList{p};
        pane_->_on_file_selection_changed();
    }
    // Chosen, and what it shows read and shown.
    void show(const QString& p)
    {
        choose(p);
        ASSERT_TRUE(QTest::qWaitFor([this] { return pane_->settled(); }, 10000)) << p.toStdString();
    }
    QString text() const { return view_.toPlainText(); }

    QTemporaryDir tree_;
    SquarePreview view_;
    QStringList chosen_;
    std::unique_ptr<PreviewPane> pane_;
};

TEST_F(PreviewPaneTest, NothingChosenFolderAndTextSummaries)
{
    show(QString());
    EXPECT_EQ(text(), QStringLiteral("未选择文件"));

    QDir().mkpath(tree_.filePath("box"));
    write("box/.hidden", "x");
    write("box/seen.txt", "x");
    show(tree_.filePath("box"));
    const QStringList folder = text().split('\n');
    ASSERT_EQ(folder.size(), 4);
    EXPECT_EQ(folder[0], QStringLiteral("文件夹"));
    EXPECT_EQ(folder[1], tree_.filePath("box"));
    EXPECT_EQ(folder[2], QStringLiteral("条目数: 2"));

    QByteArray body;
    for (int i = 0; i < 5000; ++i)
        body += char('a' + i % 26);
    show(write("long.txt", "\xff\xfe" + body));
    const QString head = text();
    EXPECT_TRUE(head.startsWith(QStringLiteral("文件: long.txt\n大小: ")));
    EXPECT_TRUE(head.endsWith(QStringLiteral("\n\n预览:\n") + QString::fromLatin1(body.left(2000))));

    show(write("empty.txt", ""));
    EXPECT_TRUE(text().endsWith(QStringLiteral("预览:\n")));
    QFile::remove(tree_.filePath("empty.txt"));
    show(tree_.filePath("empty.txt"));
    EXPECT_TRUE(text().startsWith(QStringLiteral("无法预览: ")));
}

TEST_F(PreviewPaneTest, PicturesAreDocumentResourcesAndNoPathEntersTheHtml)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString p = tree_.filePath(QStringLiteral("a\"><img src=x>.png"));
    ASSERT_TRUE(image.save(p, "PNG"));
    const QSize room = pane_->_preview_avail_size();
    show(p);
    const QString html = view_.document()->toHtml();
    EXPECT_FALSE(html.contains(tree_.path())) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("brindle-preview://picture/")));
    const QVariant shown = view_.document()->resource(
        QTextDocument::ImageResource, QUrl(QStringLiteral("brindle-preview://picture/%1").arg(pane_->generation())));
    ASSERT_TRUE(shown.canConvert<QImage>());
    const QImage fitted = shown.value<QImage>();
    EXPECT_TRUE(fitted.width() == room.width() || fitted.height() == room.height());
    EXPECT_LE(fitted.width(), room.width());
    EXPECT_LE(fitted.height(), room.height());
    EXPECT_EQ(fitted.height(), fitted.width() / 2);

    show(write("broken.png", "not a picture"));
    EXPECT_TRUE(text().startsWith(QStringLiteral("文件: broken.png\n类型: 非文本文件\n大小: 13 B")));
}

// A read that waits on a slow disk holds neither the window nor the pane:
// the pane keeps what it showed, the selections made meanwhile wait in one
// slot behind it, and only the last of them is read next and shown.
TEST_F(PreviewPaneTest, ASlowReadLeavesTheWindowFreeAndTheLastSelectionIsShown)
{
    std::mutex lock;
    std::condition_variable let_go;
    bool released = false;
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    QStringList read;
    pane_->set_reader([&](const QString& p, const QSize& room) {
        most = std::max(most.load(), ++running);
        {
            std::unique_lock guard(lock);
            read << p;
            if (p.endsWith(QStringLiteral("slow.txt")))
                let_go.wait_for(guard, std::chrono::seconds(30), [&] { return released; });
        }
        --running;
        return read_preview(p, room);
    });
    show(write("first.txt", "one"));
    ASSERT_TRUE(text().endsWith(QStringLiteral("预览:\none")));
    const QString slow = write("slow.txt", "slow");
    const QString skipped = write("skipped.txt", "skipped");
    const QString last = write("last.txt", "last");
    choose(slow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return running.load() == 1; }, 10000));
    choose(skipped);
    choose(last);
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 1000)) << "the event loop waited for the read";
    EXPECT_TRUE(text().endsWith(QStringLiteral("预览:\none")));
    EXPECT_FALSE(pane_->settled());
    {
        const std::lock_guard guard(lock);
        released = true;
    }
    let_go.notify_all();
    ASSERT_TRUE(QTest::qWaitFor([this] { return pane_->settled(); }, 10000));
    EXPECT_TRUE(text().endsWith(QStringLiteral("预览:\nlast")));
    const std::lock_guard guard(lock);
    EXPECT_EQ(read, (QStringList{tree_.filePath("first.txt"), slow, last}));
    EXPECT_EQ(most.load(), 1);
}

// Video A's extraction blocks until it is interrupted; B, chosen meanwhile,
// waits for it and is the only frame shown.
TEST_F(PreviewPaneTest, ANewerVideoSupersedesTheRunningExtraction)
{
    const QString a = write("a.mp4", "A");
    const QString b = write("b.mp4", "B");
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<bool> a_interrupted{false};
    pane_->set_make_worker([&](const QString& path) {
        VideoRoutes routes;
        routes.ffmpeg = [&, path](const QString&) -> std::optional<QString> {
            most = std::max(most.load(), ++running);
            if (path.endsWith(QStringLiteral("a.mp4"))) {
                while (!QThread::currentThread()->isInterruptionRequested())
                    QThread::msleep(5);
                a_interrupted = true;
            }
            QImage frame(10, 10, QImage::Format_RGB32);
            frame.fill(path.endsWith(QStringLiteral("a.mp4")) ? Qt::red : Qt::blue);
            const QString png = reserve_preview_png(QStringLiteral("test_frame_"));
            frame.save(png, "PNG");
            --running;
            return png;
        };
        return new VideoFrameExtractor(path, routes);
    });
    show(a);
    EXPECT_EQ(text(), QStringLiteral("正在生成视频预览…"));
    show(b);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane_->running_worker() && a_interrupted; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view_.toPlainText() != QStringLiteral("正在生成视频预览…"); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane_->running_worker(); }, 10000));
    EXPECT_EQ(most.load(), 1);
    const QImage shown = view_.document()
                             ->resource(QTextDocument::ImageResource,
                                        QUrl(QStringLiteral("brindle-preview://picture/%1").arg(pane_->generation())))
                             .value<QImage>();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(Qt::blue));
}

} // namespace
} // namespace brindle
