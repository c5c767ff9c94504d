// The looks at folders the page makes on the GUI thread, when a disk
// stalls: the window goes on, and the search follows the folder's answer.
#include "Calendar/filesearch/folder_looks.h"
#include "Calendar/search_support/path_policy.h"
#include "live_upkeep_fixture.h"

#include <QSignalSpy>

#include <condition_variable>
#include <mutex>

namespace brindle {
namespace {

// The host's folder test, except that a look at `path` waits as on a disk
// that stalls until the test lets it go: at most 20 s, so that a caller that
// waits for it ends the test instead of hanging it.
class StalledFolder {
public:
    explicit StalledFolder(QString path) : state_(std::make_shared<State>())
    {
        state_->path = std::move(path);
        PathPolicy::set_current(std::make_shared<PathPolicy>(PathForm::Posix, [state = state_](const QString& p) {
            if (p == state->path) {
                std::unique_lock lock(state->mutex);
                ++state->held;
                if (!state->changed.wait_for(lock, std::chrono::seconds(20), [&] { return state->let_go; }))
                    state->outwaited = true;
            }
            return QFileInfo(p).isDir();
        }));
    }
    ~StalledFolder()
    {
        let_go();
        PathPolicy::set_current(nullptr);
    }
    StalledFolder(const StalledFolder&) = delete;
    StalledFolder& operator=(const StalledFolder&) = delete;

    void let_go()
    {
        std::lock_guard lock(state_->mutex);
        state_->let_go = true;
        state_->changed.notify_all();
    }
    int held() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->held;
    }
    // A look waited its whole bound: nobody let it go.
    bool outwaited() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->outwaited;
    }

private:
    struct State {
        QString path;
        std::mutex mutex;
        std::condition_variable changed;
        int held = 0;
        bool let_go = false;
        bool outwaited = false;
    };
    std::shared_ptr<State> state_;
};

TEST(FolderLooksTest, AStalledLookGivesTheLastAnswerOrTheGuessAndTellsWhenItAnswersOtherwise)
{
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    const QString folder = tree.path() + "/folder";
    ASSERT_TRUE(QDir().mkpath(folder));
    FolderLooks looks;
    QSignalSpy otherwise(&looks, &FolderLooks::answered_otherwise);
    {
        // Never looked at before: the guess, and no second look waits on
        // the stalled one; then the answer, told as it differs.
        StalledFolder stall(folder);
        EXPECT_FALSE(looks.is_folder(folder, false));
        EXPECT_TRUE(looks.outstanding(folder));
        EXPECT_FALSE(looks.is_folder(folder, false));
        EXPECT_EQ(stall.held(), 1);
        stall.let_go();
        ASSERT_TRUE(otherwise.wait(20000));
        EXPECT_FALSE(looks.outstanding(folder));
        EXPECT_FALSE(stall.outwaited());
    }
    {
        // Known as a folder, it stalls again: its last answer stands, and
        // the same answer once in is not told.
        StalledFolder stall(folder);
        EXPECT_TRUE(looks.is_folder(folder, false));
        stall.let_go();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !looks.outstanding(folder); }, 20000));
        EXPECT_EQ(otherwise.count(), 1);
    }
}

TEST_F(LivePage, AFolderTypedOnAStalledDiskLeavesTheWindowFreeAndIsSearchedOnceItAnswers)
{
    make_page();
    const QString later = root_ + "/later";
    const QString text = later + " file_";
    // Not there yet: the path is a keyword, and the configured root is searched.
    search_now(text);
    ASSERT_TRUE(wait_for([&] { return settled() && feature_->snapshot().query_roots == QStringList({root_}); }))
        << status().toStdString();
    EXPECT_TRUE(status().startsWith(QStringLiteral("搜索完成，共 0 条结果"))) << status().toStdString();

    touch("later/file_900.txt");
    touch("later/file_901.txt");
    StalledFolder stall(later);
    search_now(text);
    // The search went on without the folder's answer, with what it knew of it.
    EXPECT_FALSE(stall.outwaited());
    EXPECT_EQ(feature_->snapshot().query_roots, QStringList({root_}));
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(wait_for([&] { return turned; }));
    EXPECT_GE(stall.held(), 1);

    // Once the disk answers, the folder is the root searched.
    stall.let_go();
    ASSERT_TRUE(wait_for([&] { return feature_->snapshot().query_roots == QStringList({later}) && settled(); }))
        << feature_->snapshot().query_roots.join(", ").toStdString() << " | " << status().toStdString();
    QStringList shown = names();
    shown.sort();
    EXPECT_EQ(shown, QStringList({"file_900.txt", "file_901.txt"}));
    EXPECT_TRUE(status().startsWith(QStringLiteral("搜索完成，共 2 条结果"))) << status().toStdString();
}

} // namespace
} // namespace brindle
