// A large notebook is saved on a worker: while its write is held the window
// answers and shows the change, every further write is refused with its own
// text and the user's edit stays in its editor; a failed save undoes the
// change and says why; the program's end waits for the write, so the file
// is whole.
#include "notepad/ui/notepad_ui_fixture.h"

#include "Calendar/core/data_paths.h"
#include "Calendar/core/deferred_writes.h"
#include "Calendar/core/exit_deadline.h"
#include "Calendar/core/live_threads.h"
#include "notepad/note_record.h"
#include "notepad/ui/note_editor_window.h"
#include "notepad/ui/notes_manager_window.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace brindle {
namespace {

// Writes of notepad.json that each wait on the save's worker until the test
// lets them go (or, so that a blocked GUI thread fails the test instead of
// hanging it, until a give-up bound), then fail as the test says or write
// the file as the program does.
class HeldWrites {
public:
    NotepadManager::DiskWrite write()
    {
        return [this](const Json& notes) -> std::optional<NotepadWriteFailure> {
            std::unique_lock lock(mutex_);
            ++started_;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(5), [this] { return released_; });
            released_ = false;
            if (failure_)
                return std::exchange(failure_, std::nullopt);
            lock.unlock();
            return notepad_disk_write_failure(notes);
        };
    }
    void release(std::optional<NotepadWriteFailure> failure = std::nullopt)
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
        failure_ = std::move(failure);
        changed_.notify_all();
    }
    int started()
    {
        const std::lock_guard lock(mutex_);
        return started_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int started_ = 0;
    bool released_ = false;
    std::optional<NotepadWriteFailure> failure_;
};

// A note of more text than a save on the GUI thread may write.
std::string long_text()
{
    std::string text;
    while (text.size() <= NotepadManager::kForegroundSaveBytes)
        text += "很长的记事内容。";
    return text;
}

class NotesSaveTest : public test::NotepadUiFixture {
protected:
    void SetUp() override
    {
        NotepadUiFixture::SetUp();
        Json notes = Json::array();
        notes.push_back({{"id", 1}, {"title", "长"}, {"content", long_text()}});
        notes.push_back({{"id", 2}, {"title", "短"}, {"content", "原来的内容"}});
        ASSERT_EQ(notepad_disk_write(notes), std::nullopt);
        auto fake = std::make_unique<test::FakeNotepadCloud>();
        fake->calls_ = &sync_calls_;
        feature_ = std::make_unique<NotepadFeature>(NotepadHost{&main_window_, &config_, {}}, std::move(fake),
                                                    NotepadManager::DiskRead{}, writes_.write());
        feature_->open_notepad_manager();
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return !feature_->notes_loading() && !feature_->manager_opening(); }, 20000));
        ASSERT_TRUE(feature_->notepad_window());
    }
    void TearDown() override
    {
        writes_.release();
        EXPECT_TRUE(QTest::qWaitFor([] { return _running_live_threads() == 0; }, 10000));
        NotepadUiFixture::TearDown();
    }

    NoteEditorWindow* open_editor(size_t index)
    {
        const Json note = feature_->notepad_manager().notes()[index];
        feature_->notepad_edit_dialog(note);
        return feature_->editor_window(note_window_key(note));
    }
    // The short note's new text saved from its editor, held in its write.
    NoteEditorWindow* hold_edit(const QString& text)
    {
        NoteEditorWindow* editor = open_editor(1);
        EXPECT_TRUE(editor);
        if (!editor)
            return nullptr;
        const int before = writes_.started();
        editor->widgets().text_edit->setPlainText(text);
        editor->widgets().save_btn->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return writes_.started() == before + 1; }, 5000));
        return editor;
    }
    QString shown_content(int row) const
    {
        return feature_->notepad_window()->widgets().table->model()->index(row, 2).data().toString();
    }
    // Lets the held write land: the process then ends, once, and the end's
    // and the gate's seams are taken away. The end also waits for the
    // editor's size, handed to a writer of the line's own, which no live
    // thread counts.
    void release_then_end_once(const int& ends)
    {
        writes_.release();
        EXPECT_TRUE(QTest::qWaitFor([] { return _running_live_threads() == 0; }, 5000));
        EXPECT_TRUE(wait_for_all_queued_writes(10000));
        EXPECT_TRUE(_poll_exit_deadline());
        EXPECT_EQ(ends, 1);
        _disarm_exit_deadline();
        _set_exit_deadline_end_hook({});
        _set_live_thread_gate_hooks({});
    }
    static bool event_loop_turns()
    {
        bool turned = false;
        QTimer::singleShot(0, [&turned] { turned = true; });
        return QTest::qWaitFor([&turned] { return turned; }, 2000);
    }

    HeldWrites writes_;
};

TEST_F(NotesSaveTest, WhileTheSaveIsHeldTheWindowAnswersAndRefusesFurtherWrites)
{
    NoteEditorWindow* editor = hold_edit(QStringLiteral("新的内容"));
    ASSERT_TRUE(editor);
    NotepadManager& store = feature_->notepad_manager();
    EXPECT_TRUE(event_loop_turns());
    EXPECT_TRUE(store.saving());
    EXPECT_EQ(shown_content(1), QStringLiteral("新的内容")); // the list shows the change at once
    EXPECT_TRUE(feature_->notepad_window()->windowTitle().contains(QStringLiteral("正在保存")));
    editor->reject(); // closing waits for the save: a failed one would leave only this window with the text
    EXPECT_TRUE(editor->isVisible());

    // Another editor's save is refused with the reason, and its text stays.
    NoteEditorWindow* other = open_editor(0);
    ASSERT_TRUE(other);
    other->widgets().title_edit->setText(QStringLiteral("改名"));
    boxes_.clear();
    EXPECT_FALSE(other->do_save(true));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("保存失败"));
    EXPECT_TRUE(boxes_[0].text.startsWith(QStringLiteral("记事本正在保存"))) << boxes_[0].text.toStdString();
    EXPECT_TRUE(other->isVisible());
    EXPECT_EQ(other->widgets().title_edit->text(), QStringLiteral("改名"));
    // So is every other write, a download, which would race the file being
    // written, and an export, whose worker would read the list it may undo.
    EXPECT_FALSE(store.add_note(QStringLiteral("新"), QStringLiteral("内容")));
    EXPECT_FALSE(store.delete_note(1));
    ASSERT_TRUE(store.save_error());
    EXPECT_TRUE(store.save_error()->startsWith(QStringLiteral("记事本正在保存")));
    scripted_.clear();
    feature_->notepad_window()->widgets().note_down_btn->click();
    EXPECT_TRUE(sync_calls_.empty());
    feature_->notepad_window()->widgets().exp_btn->click();
    EXPECT_FALSE(feature_->exporting());
    EXPECT_EQ(boxes_.back().text, QStringLiteral("记事本正在保存刚才的修改，请等保存完成后再导出。"));
    EXPECT_EQ(store.notes().size(), 2u);
    EXPECT_EQ(writes_.started(), 1); // nothing else reached the disk

    writes_.release();
    ASSERT_TRUE(QTest::qWaitFor([&store] { return !store.saving(); }, 5000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(feature_->editor_window(QStringLiteral("2"))); // the close asked meanwhile is done
    EXPECT_EQ(feature_->notepad_window()->windowTitle(), QStringLiteral("记事本管理"));
    EXPECT_EQ(note_text(store.notes()[1], "content"), QStringLiteral("新的内容"));
    const NotepadReadResult on_disk = notepad_disk_read();
    ASSERT_TRUE(on_disk.notes);
    EXPECT_EQ(note_text((*on_disk.notes)[1], "content"), QStringLiteral("新的内容"));
    EXPECT_EQ(note_text((*on_disk.notes)[0], "title"), QStringLiteral("长"));
}

// The cause is said as the store knows it: a disk's refusal alone, a
// failure that may lie with the encryption after the dialog's guess.
TEST_F(NotesSaveTest, AFailedHeldSaveUndoesItsChangeAndSaysWhy)
{
    const QString guess =
        QStringLiteral("记事本加密保存失败（可能未登录或加密模块不可用）。\n请先登录云端账号后重试。\n\n");
    const struct {
        NotepadWriteFailure failure;
        QString shown;
    } cases[] = {
        {NotepadWriteFailure(
             QStringLiteral("保存记事本失败：磁盘空间不足，notepad.json 未能写入，刚才的修改没有保存。"), true),
         QStringLiteral("保存记事本失败：磁盘空间不足，notepad.json 未能写入，刚才的修改没有保存。")},
        {NotepadWriteFailure(QStringLiteral("保存记事本失败：加密出错")),
         guess + QStringLiteral("保存记事本失败：加密出错")},
    };
    const QByteArray before = test::read_bytes(notepad_file());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        NoteEditorWindow* editor = hold_edit(QStringLiteral("不会保存的内容"));
        ASSERT_TRUE(editor);
        EXPECT_EQ(shown_content(1), QStringLiteral("不会保存的内容"));
        boxes_.clear();
        writes_.release(c.failure);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !feature_->notepad_manager().saving(); }, 5000));
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].title, QStringLiteral("保存失败"));
        EXPECT_EQ(boxes_[0].text, c.shown);
        // The store and the list are as before; the text stays in its editor.
        EXPECT_EQ(note_text(feature_->notepad_manager().notes()[1], "content"), QStringLiteral("原来的内容"));
        EXPECT_EQ(shown_content(1), QStringLiteral("原来的内容"));
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->widgets().text_edit->toPlainText(), QStringLiteral("不会保存的内容"));
        EXPECT_EQ(test::read_bytes(notepad_file()), before);
        editor->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The window may go while the notebook is written (the program closing):
// the write goes on, the process's end waits for it, and the file holds the
// change whole.
TEST_F(NotesSaveTest, TheEndDuringAHeldSaveWaitsForTheWholeFile)
{
    qint64 now_ms = 10'000;
    int ends = 0;
    _set_live_thread_gate_hooks({[&now_ms] { return now_ms; }, {}});
    _set_exit_deadline_end_hook([&ends](int) { ++ends; });
    NoteEditorWindow* editor = hold_edit(QStringLiteral("关闭前的内容"));
    ASSERT_TRUE(editor);

    // The program's quit closes every window; the editor's save must not hold it up.
    EXPECT_TRUE(editor->close());
    feature_.reset();
    arm_exit_deadline(1850);
    now_ms += 5000;
    EXPECT_FALSE(_poll_exit_deadline());
    EXPECT_EQ(ends, 0);

    release_then_end_once(ends);

    const NotepadReadResult on_disk = notepad_disk_read();
    ASSERT_TRUE(on_disk.notes);
    ASSERT_EQ(on_disk.notes->size(), 2u);
    EXPECT_EQ(note_text((*on_disk.notes)[1], "content"), QStringLiteral("关闭前的内容"));
    EXPECT_EQ(note_text((*on_disk.notes)[0], "content"), QString::fromStdString(long_text()));
}

// The end waits for a save from the moment it is asked, before its worker
// has begun: a close that reaches its deadline just then still keeps it.
TEST_F(NotesSaveTest, TheEndWaitsForASaveWhoseWorkerHasNotBegun)
{
    qint64 now_ms = 10'000;
    int ends = 0;
    std::optional<bool> ended_before_the_worker;
    _set_exit_deadline_end_hook([&ends](int) { ++ends; });
    _set_live_thread_gate_hooks({[&now_ms] { return now_ms; },
                                 {},
                                 [&](QThread* thread) {
                                     if (thread->objectName() == QLatin1String("notepad-save"))
                                         ended_before_the_worker = _poll_exit_deadline();
                                 }});
    arm_exit_deadline(100);
    now_ms += 1000;

    ASSERT_TRUE(hold_edit(QStringLiteral("截止时刻的内容")));
    EXPECT_EQ(ended_before_the_worker, std::optional<bool>(false));
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(_poll_exit_deadline());

    release_then_end_once(ends);
}

} // namespace
} // namespace brindle
