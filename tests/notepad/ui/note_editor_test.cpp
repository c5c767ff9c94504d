#include "notepad/ui/notepad_ui_fixture.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/data_paths.h"
#include "notepad/note_record.h"
#include "notepad/ui/note_editor_window.h"
#include "notepad/ui/note_text_search.h"
#include "support/settled_saves.h"
#include "support/writes_on_this_thread.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cerrno>

namespace brindle {
namespace {

// Lets the editor's own autosave timer fire once, now.
void fire_autosave(NoteEditorWindow* editor)
{
    QTimer* timer = editor->widgets().autosave_timer;
    EXPECT_EQ(timer->interval(), 60000);
    QSignalSpy fired(timer, &QTimer::timeout);
    timer->start(0);
    EXPECT_TRUE(fired.wait(5000));
    timer->start(60000);
}

class NoteEditorTest : public test::NotepadUiFixture {
protected:
    int saved_calls_ = 0;
};

TEST_F(NoteEditorTest, NewNoteBecomesTheEditorOfThatNoteAfterItsFirstSave)
{
    ASSERT_TRUE(feature_->notepad_manager().reload());
    feature_->notepad_edit_dialog(std::nullopt, [this] { ++saved_calls_; });
    NoteEditorWindow* editor = feature_->editor_window(QStringLiteral("__new__"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("添加记事"));
    EXPECT_EQ(editor->size(), QSize(1000, 800));
    feature_->notepad_edit_dialog(); // a second "添加" raises the same window
    EXPECT_EQ(feature_->editor_window(QStringLiteral("__new__")), editor);

    // Blank titles are refused; the silent autosave says nothing.
    editor->widgets().title_edit->setText(QStringLiteral(" 　 "));
    EXPECT_FALSE(editor->do_save(false));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, QStringLiteral("标题不能为空"));
    fire_autosave(editor);
    EXPECT_EQ(boxes_.size(), 1u);

    editor->widgets().title_edit->setText(QStringLiteral("  周报 "));
    editor->widgets().text_edit->setPlainText(QStringLiteral("\n\n  第一项\n第二项  \n\n"));
    fire_autosave(editor);
    test::settle_saves();
    ASSERT_EQ(feature_->notepad_manager().notes().size(), 1u);
    const Json& note = feature_->notepad_manager().notes()[0];
    EXPECT_EQ(note_text(note, "title"), QStringLiteral("周报"));
    EXPECT_EQ(note_text(note, "content"), QStringLiteral("第一项\n第二项"));
    EXPECT_EQ(editor->widgets().text_edit->toPlainText(), QStringLiteral("\n\n  第一项\n第二项  \n\n"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("编辑记事"));
    EXPECT_EQ(feature_->editor_window(QStringLiteral("1")), editor);
    EXPECT_FALSE(feature_->editor_window(QStringLiteral("__new__")));
    EXPECT_EQ(saved_calls_, 1);

    // Ctrl+S saves again into the same note, "确定" closes.
    editor->widgets().text_edit->setPlainText(QStringLiteral("改过"));
    QApplication::setActiveWindow(editor);
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    test::settle_saves();
    EXPECT_EQ(note_text(feature_->notepad_manager().notes()[0], "content"), QStringLiteral("改过"));
    EXPECT_EQ(saved_calls_, 2);
    editor->resize(640, 480);
    QTest::keyClick(editor, Qt::Key_Return);
    test::settle_saves();
    EXPECT_EQ(feature_->notepad_manager().notes().size(), 1u);
    EXPECT_EQ(note_text(feature_->notepad_manager().notes()[0], "content"), QStringLiteral("改过"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(feature_->editor_window(QStringLiteral("1")));
    EXPECT_EQ(config_.get("notepad_edit_size"), Json::array({640, 480}));
}

// The editor's size is kept when it closes, written off this thread: the
// close never waits for the disk.
TEST_F(NoteEditorTest, TheSizeIsWrittenAfterTheEditorCloses)
{
    ASSERT_TRUE(feature_->notepad_manager().reload());
    feature_->notepad_edit_dialog();
    NoteEditorWindow* editor = feature_->editor_window(QStringLiteral("__new__"));
    ASSERT_TRUE(editor);
    editor->resize(720, 540);
    {
        const test::WritesOnThisThread in_the_close;
        editor->done(QDialog::Rejected);
        EXPECT_EQ(in_the_close.count(), 0);
    }
    test::settle_saves();
    EXPECT_EQ(load_json(config_file())["notepad_edit_size"], Json::array({720, 540}));
}

TEST_F(NoteEditorTest, StoredSizeAndFontSizeRules)
{
    ASSERT_TRUE(feature_->notepad_manager().reload());
    const struct {
        Json size;
        QSize expected;
    } cases[] = {{Json::array({200, 900}), {1000, 800}},
                 {Json::array({201, 201}), {201, 201}},
                 {Json::array({300}), {1000, 800}},
                 {Json("300x300"), {1000, 800}}};
    config_.set("notepad_font_size", 13);
    for (const auto& c : cases) {
        config_.set("notepad_edit_size", c.size);
        feature_->notepad_edit_dialog();
        NoteEditorWindow* editor = feature_->editor_window(QStringLiteral("__new__"));
        ASSERT_TRUE(editor);
        // The layout's minimum still applies to a small stored size.
        EXPECT_EQ(editor->size(), c.expected.expandedTo(editor->minimumSizeHint())) << c.size.dump();
        EXPECT_EQ(editor->widgets().text_edit->font().pointSize(), 12);
        editor->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(config_.get("notepad_font_size"), 13) << "the size shown is not written back";
}

// Opening an editor writes no setting the user did not change; a size the
// user picks is stored.
TEST_F(NoteEditorTest, OpeningWritesNothingAndAPickedFontSizeIsStored)
{
    ASSERT_TRUE(feature_->notepad_manager().reload());
    config_.set("notepad_font_size", 16);
    ASSERT_TRUE(QFile::remove(config_file()));
    feature_->notepad_edit_dialog();
    NoteEditorWindow* editor = feature_->editor_window(QStringLiteral("__new__"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->widgets().text_edit->font().pointSize(), 16);
    EXPECT_FALSE(QFileInfo::exists(config_file())) << "opening wrote config.json";

    editor->widgets().size_combo->setCurrentIndex(editor->widgets().size_combo->findData(20));
    EXPECT_EQ(editor->widgets().text_edit->font().pointSize(), 20);
    EXPECT_EQ(Config().get("notepad_font_size"), 20);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(NoteEditorTest, LoginIsRequiredAndALockedNoteSavesOnlyThroughReencryption)
{
    cloud_->logged_in_ = false;
    feature_->notepad_edit_dialog();
    EXPECT_FALSE(feature_->editor_window(QStringLiteral("__new__")));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("需要登录"));
    cloud_->logged_in_ = true;

    auto& store = feature_->notepad_manager();
    ASSERT_TRUE(store.reload());
    ASSERT_TRUE(store.add_note(QStringLiteral("锁"), QStringLiteral("原文")));
    ASSERT_TRUE(store.lock_note(1, QStringLiteral("pw")));
    const Json salt = store.notes()[0]["salt"];
    const auto key = store.verify_lock(1, QStringLiteral("pw"));
    feature_->notepad_edit_dialog(store.notes()[0], {}, NoteLockContext{*key, QStringLiteral("原文")});
    NoteEditorWindow* editor = feature_->editor_window(QStringLiteral("1"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->widgets().text_edit->toPlainText(), QStringLiteral("原文"));
    editor->widgets().text_edit->setPlainText(QStringLiteral("新的秘密"));
    ASSERT_TRUE(editor->do_save(false));
    EXPECT_TRUE(_note_is_locked(store.notes()[0]));
    EXPECT_FALSE(store.notes()[0].contains("content"));
    EXPECT_EQ(store.notes()[0]["salt"], salt);
    EXPECT_EQ(store.decrypt_locked(1, QStringLiteral("pw")), QStringLiteral("新的秘密"));

    // Once the lock is gone the held key no longer saves, and says so.
    ASSERT_TRUE(store.cancel_lock(1, QStringLiteral("pw")));
    EXPECT_FALSE(editor->do_save(false));
    EXPECT_EQ(boxes_.back().title, QStringLiteral("保存失败"));
    EXPECT_EQ(note_text(store.notes()[0], "content"), QStringLiteral("新的秘密"));
}

// A save says its cause. A full or read-only data folder is said in place of
// the editor's guess at the login, once the write has ended; where the
// encryption failed the guess stays, with the cause after it, at once. The
// window keeps what was typed, and the list what the file holds.
TEST_F(NoteEditorTest, ASaveThatCannotBeWrittenSaysItsCauseAndKeepsTheInput)
{
    seed(R"([{"id": 1, "title": "旧", "content": "原文"}])");
    ASSERT_TRUE(feature_->notepad_manager().reload());
    feature_->notepad_edit_dialog(feature_->notepad_manager().notes()[0]);
    NoteEditorWindow* editor = feature_->editor_window(QStringLiteral("1"));
    ASSERT_TRUE(editor);
    feature_->notepad_edit_dialog();
    NoteEditorWindow* fresh = feature_->editor_window(QStringLiteral("__new__"));
    ASSERT_TRUE(fresh);
    const QString part_text =
        QStringLiteral("记事本加密保存失败（可能未登录或加密模块不可用）。\n请先登录云端账号后重试。");
    const struct {
        int error;    // of the disk write; 0 for none
        bool no_keys; // the box holds no usable key
        QString text;
    } faults[] = {
        {ENOSPC, false, QStringLiteral("保存记事本失败：磁盘空间不足，notepad.json 未能写入，刚才的修改没有保存。")},
        {EROFS, false, QStringLiteral("保存记事本失败：数据文件夹只读，notepad.json 未能写入，刚才的修改没有保存。")},
        {0, true, part_text + QStringLiteral("\n\n保存记事本失败：加密密钥不可用，请重新登录后再试。")},
    };
    const auto device_key = box_.device_key_;
    const QByteArray on_disk = test::read_bytes(notepad_file());
    for (const auto& f : faults) {
        SCOPED_TRACE(f.text.toStdString());
        boxes_.clear();
        _set_atomic_write_fault([&f](AtomicWriteStep step) { return step == AtomicWriteStep::write ? f.error : 0; });
        if (f.no_keys)
            box_.device_key_.reset();
        for (NoteEditorWindow* window : {editor, fresh}) {
            window->widgets().title_edit->setText(QStringLiteral("新标题"));
            window->widgets().text_edit->setPlainText(QStringLiteral("新内容"));
            // The disk's refusal comes once the write ends, after the call.
            EXPECT_EQ(window->do_save(true), f.error != 0);
        }
        test::settle_saves();
        _set_atomic_write_fault({});
        box_.device_key_ = device_key;
        ASSERT_EQ(boxes_.size(), 2u);
        for (const test::ShownBox& box : boxes_) {
            EXPECT_EQ(box.title, QStringLiteral("保存失败"));
            EXPECT_EQ(box.text, f.text);
        }
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(fresh->isVisible());
        EXPECT_EQ(editor->widgets().text_edit->toPlainText(), QStringLiteral("新内容"));
        EXPECT_EQ(feature_->editor_window(QStringLiteral("__new__")), fresh) << "still a new-note window";
        EXPECT_EQ(feature_->notepad_manager().notes().size(), 1u);
        EXPECT_EQ(note_text(feature_->notepad_manager().notes()[0], "content"), QStringLiteral("原文"));
        EXPECT_EQ(test::read_bytes(notepad_file()), on_disk);
    }
    // A note locked in another window since: that is the cause, not the login.
    ASSERT_TRUE(feature_->notepad_manager().lock_note(1, QStringLiteral("pw")));
    boxes_.clear();
    EXPECT_FALSE(editor->do_save(false));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, QStringLiteral("该记事已被加密，这里的修改没有保存；请解密后再编辑。"));
}

class NoteTextSearchTest : public ::testing::Test {
protected:
    QString selected() const { return edit_.textCursor().selectedText(); }
    int sel_start() const { return edit_.textCursor().selectionStart(); }
    void select(int from, int to)
    {
        QTextCursor c(edit_.document());
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        edit_.setTextCursor(c);
    }
    QPlainTextEdit edit_;
    NoteTextSearch search_{&edit_};
};

TEST_F(NoteTextSearchTest, FindWrapsAndIgnoresCase)
{
    edit_.setPlainText(QStringLiteral("abc ABC aBc"));
    search_.find_next(QStringLiteral("abc"));
    EXPECT_EQ(sel_start(), 0);
    search_.find_next(QStringLiteral("abc"));
    search_.find_next(QStringLiteral("abc"));
    EXPECT_EQ(selected(), QStringLiteral("aBc"));
    search_.find_next(QStringLiteral("abc"));
    EXPECT_EQ(sel_start(), 0); // wrapped
    QTextCursor c(edit_.document());
    edit_.setTextCursor(c);
    search_.find_prev(QStringLiteral("abc"));
    EXPECT_EQ(sel_start(), 8); // from the start, the last hit
    search_.find_next(QStringLiteral("zzz"));
    EXPECT_EQ(sel_start(), 8);

    edit_.setPlainText(QStringLiteral("aaa"));
    select(2, 3);
    search_.find_prev(QStringLiteral("a"));
    EXPECT_EQ(sel_start(), 0);
}

TEST_F(NoteTextSearchTest, MarksCountWithoutOverlapAndReplaceAllTerminates)
{
    edit_.setPlainText(QStringLiteral("aaaa"));
    EXPECT_EQ(search_.highlight_all(QStringLiteral("aa")), 2);
    EXPECT_EQ(edit_.extraSelections().size(), 2);
    EXPECT_EQ(edit_.extraSelections()[0].format.background().color(), QColor(QStringLiteral("#ffe74c")));
    EXPECT_EQ(search_.highlight_all(QString()), -1);
    EXPECT_TRUE(edit_.extraSelections().isEmpty());

    edit_.setPlainText(QStringLiteral("aaa"));
    EXPECT_EQ(search_.replace_all(QStringLiteral("a"), QStringLiteral("aa")), 3);
    EXPECT_EQ(edit_.toPlainText(), QStringLiteral("aaaaaa"));
    edit_.undo();
    EXPECT_EQ(edit_.toPlainText(), QStringLiteral("aaaaa")); // one replacement per undo step

    edit_.setPlainText(QStringLiteral("x-y-z"));
    EXPECT_EQ(search_.replace_all(QStringLiteral("-"), QString()), 2);
    EXPECT_EQ(edit_.toPlainText(), QStringLiteral("xyz"));
}

TEST_F(NoteTextSearchTest, ReplaceOneSelectsFirstThenReplacesEachSelectedHit)
{
    edit_.setPlainText(QStringLiteral("cat Cat dog"));
    EXPECT_TRUE(search_.replace_next(QStringLiteral("cat"), QStringLiteral("fox")));
    EXPECT_EQ(edit_.toPlainText(), QStringLiteral("cat Cat dog"));
    EXPECT_EQ(sel_start(), 0);
    EXPECT_TRUE(search_.replace_next(QStringLiteral("cat"), QStringLiteral("fox")));
    EXPECT_EQ(edit_.toPlainText(), QStringLiteral("fox Cat dog"));
    EXPECT_EQ(selected(), QStringLiteral("Cat"));
    EXPECT_FALSE(search_.replace_next(QStringLiteral("cat"), QStringLiteral("fox")));
    EXPECT_EQ(edit_.toPlainText(), QStringLiteral("fox fox dog"));
}

TEST_F(NoteEditorTest, FindAndReplaceDialogsDriveTheEditorsTextField)
{
    ASSERT_TRUE(feature_->notepad_manager().reload());
    feature_->notepad_edit_dialog();
    NoteEditorWindow* editor = feature_->editor_window(QStringLiteral("__new__"));
    ASSERT_TRUE(editor);
    editor->widgets().text_edit->setPlainText(QStringLiteral("苹果 香蕉 苹果"));

    QString count_text;
    int marks_while_open = -1;
    script([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("查找"));
        d.findChild<QLineEdit*>()->setText(QStringLiteral("苹果"));
        for (QPushButton* b : d.findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("全部标记"))
                b->click();
        }
        count_text = d.findChild<QLabel*>(QStringLiteral("count_label"))->text();
        marks_while_open = static_cast<int>(editor->widgets().text_edit->extraSelections().size());
        QTest::keyClick(d.findChild<QLineEdit*>(), Qt::Key_Return);
        d.accept();
    });
    EXPECT_EQ(editor->widgets().find_btn->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    EXPECT_EQ(editor->widgets().replace_btn->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
    editor->widgets().find_btn->click();
    EXPECT_EQ(count_text, QStringLiteral("共 2 处"));
    EXPECT_EQ(marks_while_open, 2);
    EXPECT_TRUE(editor->widgets().text_edit->extraSelections().isEmpty()); // closing removes the marks
    EXPECT_EQ(editor->widgets().text_edit->textCursor().selectedText(), QStringLiteral("苹果"));

    QString info;
    script([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("替换"));
        const auto fields = d.findChildren<QLineEdit*>();
        fields[0]->setText(QStringLiteral("苹果"));
        d.findChild<QLineEdit*>(QStringLiteral("replacement"))->setText(QStringLiteral("梨"));
        for (QPushButton* b : d.findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("全部替换"))
                b->click();
        }
        info = d.findChild<QLabel*>(QStringLiteral("info_label"))->text();
        d.accept();
    });
    editor->widgets().replace_btn->click();
    EXPECT_EQ(info, QStringLiteral("共替换 2 处"));
    EXPECT_EQ(editor->widgets().text_edit->toPlainText(), QStringLiteral("梨 香蕉 梨"));
}

} // namespace
} // namespace brindle
