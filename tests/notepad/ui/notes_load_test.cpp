// The notebook is read on a worker: the GUI thread answers while a read is
// held, the list appears when it ends, a stale result is dropped, a save
// asked for meanwhile writes nothing, and the feature goes without waiting.
#include "notepad/ui/notepad_ui_fixture.h"

#include "Calendar/core/data_paths.h"
#include "Calendar/core/live_threads.h"
#include "notepad/note_record.h"
#include "notepad/ui/notes_manager_window.h"

#include <QTableView>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

namespace brindle {
namespace {

// Reads of notepad.json that each wait on the worker until the test lets
// them go (or, so that a blocked GUI thread fails the test instead of
// hanging it, until a give-up bound).
class HeldReads {
public:
    explicit HeldReads(std::vector<const char*> lists) : lists_(std::move(lists)) { }

    NotepadManager::DiskRead read()
    {
        return [this] {
            std::unique_lock lock(mutex_);
            const size_t me = started_++;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(5), [&] { return released_.count(me) > 0; });
            return NotepadReadResult{Json::parse(lists_.at(me)), std::nullopt};
        };
    }
    void release(size_t which)
    {
        const std::lock_guard lock(mutex_);
        released_.insert(which);
        changed_.notify_all();
    }
    size_t started()
    {
        const std::lock_guard lock(mutex_);
        return started_;
    }

private:
    std::vector<const char*> lists_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t started_ = 0;
    std::set<size_t> released_;
};

class NotesLoadTest : public test::NotepadUiFixture {
protected:
    void hold(std::vector<const char*> lists)
    {
        reads_ = std::make_unique<HeldReads>(std::move(lists));
        auto fake = std::make_unique<test::FakeNotepadCloud>();
        fake->calls_ = &sync_calls_;
        feature_ =
            std::make_unique<NotepadFeature>(NotepadHost{&main_window_, &config_, {}}, std::move(fake), reads_->read());
    }
    bool wait_started(size_t n)
    {
        return QTest::qWaitFor([&] { return reads_->started() >= n; }, 5000);
    }
    bool settle()
    {
        return QTest::qWaitFor([this] { return !feature_->notes_loading() && !feature_->manager_opening(); }, 5000);
    }
    static QStringList titles(const NotesManagerWindow* window)
    {
        QStringList out;
        const QAbstractItemModel* model = window->widgets().table->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, 1).data().toString();
        return out;
    }

    std::unique_ptr<HeldReads> reads_;
};

TEST_F(NotesLoadTest, WhileTheReadIsHeldTheWindowAnswersAndSavesWriteNothing)
{
    seed(R"([{"id": 9, "title": "旧"}])");
    const QByteArray on_disk = test::read_bytes(notepad_file());
    hold({R"([{"id": 1, "title": "甲"}, {"id": 2, "title": "乙"}])"});

    feature_->open_notepad_manager();
    ASSERT_TRUE(wait_started(1));
    // The GUI thread turns its loop while the worker waits in the read.
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 2000));
    EXPECT_TRUE(feature_->notes_loading());
    ASSERT_TRUE(feature_->load_busy_box());
    EXPECT_TRUE(QTest::qWaitFor([this] { return feature_->load_busy_box()->isVisible(); }, 2000));
    EXPECT_EQ(feature_->load_busy_box()->windowTitle(), QStringLiteral("正在载入记事本"));
    EXPECT_FALSE(feature_->notepad_window());

    // A save asked for now would write a list the read is about to replace:
    // it is refused with its reason, and the file stays as it was.
    NotepadManager& store = feature_->notepad_manager();
    EXPECT_FALSE(store.add_note(QStringLiteral("新"), QStringLiteral("内容")));
    ASSERT_TRUE(store.save_error());
    EXPECT_TRUE(store.save_error()->startsWith(QStringLiteral("记事本正在载入"))) << store.save_error()->toStdString();
    EXPECT_FALSE(store.delete_note(9));
    EXPECT_EQ(test::read_bytes(notepad_file()), on_disk);
    feature_->open_notepad_manager(); // asked again: the read under way serves
    QCoreApplication::processEvents();
    EXPECT_EQ(reads_->started(), 1u);

    reads_->release(0);
    ASSERT_TRUE(settle());
    NotesManagerWindow* window = feature_->notepad_window();
    ASSERT_TRUE(window);
    EXPECT_EQ(titles(window), (QStringList{"甲", "乙"}));
    EXPECT_FALSE(feature_->load_busy_box() && feature_->load_busy_box()->isVisible());
    EXPECT_TRUE(store.add_note(QStringLiteral("新"), QStringLiteral("内容")));
}

TEST_F(NotesLoadTest, ALargeNotebookIsTakenInShownOnLaterTurnsWholeAndInOrder)
{
    std::string list = "[";
    QStringList expected;
    for (int i = 1; i <= 3000; ++i) {
        list += (i > 1 ? "," : "") + std::string(R"({"id": )") + std::to_string(i) + R"(, "title": "记事)"
            + std::to_string(i) + R"(", "content": "内容"})";
        expected << QStringLiteral("记事%1").arg(i);
    }
    list += "]";
    hold({list.c_str()});
    feature_->open_notepad_manager();
    ASSERT_TRUE(wait_started(1));
    reads_->release(0);
    // Only the result's own delivery runs: the turn that takes the list in
    // shows no window yet.
    QObject* app = QCoreApplication::instance();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
            return !feature_->notes_loading();
        },
        5000));
    EXPECT_EQ(feature_->notepad_manager().notes().size(), 3000u);
    EXPECT_FALSE(feature_->notepad_window() && feature_->notepad_window()->isVisible());

    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return feature_->notepad_window() && feature_->notepad_window()->isVisible(); }, 5000));
    NotesManagerWindow* window = feature_->notepad_window();
    EXPECT_EQ(titles(window), expected);
    EXPECT_EQ(window->widgets().table->currentIndex().row(), 0);
}

TEST_F(NotesLoadTest, AStaleResultIsDroppedAndTheNewestListShows)
{
    hold({R"([{"id": 1, "title": "打开时"}])", R"([{"id": 1, "title": "下载后"}, {"id": 2, "title": "新"}])"});
    feature_->open_notepad_manager();
    ASSERT_TRUE(wait_started(1));
    // A download lands while the first read is held: the file changed, so it is read anew.
    bool refreshed = false;
    feature_->load_notes([&](bool ok) { refreshed = ok; });
    ASSERT_TRUE(wait_started(2));
    reads_->release(1);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(refreshed);
    NotesManagerWindow* window = feature_->notepad_window();
    ASSERT_TRUE(window);
    EXPECT_EQ(titles(window), (QStringList{"下载后", "新"}));

    // The older read ends last: its list never replaces the newer one.
    reads_->release(0);
    ASSERT_TRUE(QTest::qWaitFor([] { return _running_live_threads() == 0; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(feature_->notepad_manager().notes().size(), 2u);
    EXPECT_EQ(note_text(feature_->notepad_manager().notes()[0], "title"), QStringLiteral("下载后"));
    EXPECT_EQ(titles(window), (QStringList{"下载后", "新"}));
}

TEST_F(NotesLoadTest, TheFeatureGoesWithoutWaitingForAHeldRead)
{
    hold({R"([{"id": 1, "title": "甲"}])"});
    feature_->open_notepad_manager();
    ASSERT_TRUE(wait_started(1));
    // The worker is one of the program's registered threads: the close's
    // budget bounds the wait for it, and the window does not wait at all.
    EXPECT_GE(_running_live_threads(), 1);
    feature_.reset();
    reads_->release(0);
    ASSERT_TRUE(QTest::qWaitFor([] { return _running_live_threads() == 0; }, 5000));
    QCoreApplication::processEvents(); // the late result finds no feature and is dropped
}

} // namespace
} // namespace brindle
