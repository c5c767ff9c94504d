#include "notepad/ui/notepad_ui_fixture.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/live_threads.h"
#include "notepad/note_record.h"
#include "notepad/notes_workbook.h"
#include "notepad/ui/note_editor_window.h"
#include "notepad/ui/notes_busy_box.h"
#include "notepad/ui/notes_manager_window.h"
#include "support/settled_saves.h"
#include "xlsx/workbook_oracle.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cerrno>

namespace brindle {
namespace {

class NotesManagerTest : public test::NotepadUiFixture {
protected:
    // Opens the manager and waits for the notebook's read on its worker.
    NotesManagerWindow* open_manager()
    {
        feature_->open_notepad_manager();
        settle_load();
        return feature_->notepad_window();
    }
    void settle_load()
    {
        EXPECT_TRUE(
            QTest::qWaitFor([this] { return !feature_->notes_loading() && !feature_->manager_opening(); }, 20000));
    }
    static int rows(QTableView* t) { return t->model()->rowCount(); }
    static QStringList column(QTableView* t, int c)
    {
        QStringList out;
        for (int r = 0; r < rows(t); ++r)
            out << t->model()->index(r, c).data().toString();
        return out;
    }
    // Clicks the button, then waits for the work it started on a worker (a
    // lock dialog's key): the dialog's buttons are disabled until it is in.
    static void click_button(QDialog& d, const char* text)
    {
        for (QPushButton* b : d.findChildren<QPushButton*>()) {
            if (b->text() == QString::fromUtf8(text)) {
                b->click();
                wait_for_work(d);
                return;
            }
        }
        ADD_FAILURE() << "no button " << text;
    }
    static void wait_for_work(QDialog& d)
    {
        const auto idle = [&d] {
            const auto buttons = d.findChildren<QPushButton*>();
            return std::all_of(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->isEnabled(); });
        };
        EXPECT_TRUE(QTest::qWaitFor(idle, 10000));
    }
    static void choose_file(QDialog& d, const QString& path)
    {
        auto& dialog = dynamic_cast<QFileDialog&>(d);
        dialog.selectFile(path);
        static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    }

    QTemporaryDir dir_;
};

TEST_F(NotesManagerTest, LoginGateThenTableShowsNotesAndRaisesTheOpenWindow)
{
    cloud_->logged_in_ = false;
    EXPECT_FALSE(open_manager());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              QStringLiteral("记事本功能需要登录云端账号后才能使用。\n请先点击标题栏左侧的登录圆点完成登录。"));
    cloud_->logged_in_ = true;

    seed(R"([{"id": 7, "title": "甲", "content": "一"}, {"id": 3, "title": "乙", "content": "二"}])");
    NotesManagerWindow* window = open_manager();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("记事本管理"));
    EXPECT_EQ(column(window->widgets().table, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(column(window->widgets().table, 1), (QStringList{"甲", "乙"}));
    EXPECT_EQ(window->widgets().table->currentIndex().row(), 0);
    EXPECT_EQ(window->widgets().crypto_btn->text(), QStringLiteral("加密"));
    EXPECT_EQ(open_manager(), window); // raised, not rebuilt

    // The table follows the store: grow, shrink.
    auto& store = feature_->notepad_manager();
    const auto added = store.add_note(QStringLiteral("丙"), QStringLiteral("三"));
    ASSERT_TRUE(added);
    ASSERT_TRUE(store.lock_note(note_id(*added).value(), QStringLiteral("pw")));
    window->refresh_table();
    EXPECT_EQ(column(window->widgets().table, 2), (QStringList{"一", "二", "**"}));
    ASSERT_TRUE(store.delete_note(3));
    ASSERT_TRUE(store.delete_note(note_id(*added).value()));
    window->refresh_table();
    EXPECT_EQ(rows(window->widgets().table), 1);
    // Asked for again, the open window is raised and lists the file as it is now.
    seed(R"([{"id": 1, "title": "丁"}, {"id": 2, "title": "戊"}])");
    EXPECT_EQ(open_manager(), window);
    EXPECT_EQ(column(window->widgets().table, 1), (QStringList{"丁", "戊"}));

    window->widgets().close_btn->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(feature_->notepad_window());
    NotesManagerWindow::refresh_callback (*feature_)(); // a late refresh does nothing
}

TEST_F(NotesManagerTest, UndecryptableStoreAsksAndTakesOverOnlyOnYes)
{
    test::write_bytes(notepad_file(), "not a token");
    script([](QDialog& d) { click(dynamic_cast<QMessageBox&>(d), QMessageBox::No); });
    EXPECT_FALSE(open_manager());
    EXPECT_EQ(boxes_[0].title, QStringLiteral("记事本无法解密"));
    EXPECT_EQ(test::read_bytes(notepad_file()), QByteArray("not a token"));

    script([](QDialog& d) { click(dynamic_cast<QMessageBox&>(d), QMessageBox::Yes); });
    ASSERT_TRUE(open_manager());
    EXPECT_EQ(rows(feature_->notepad_window()->widgets().table), 0);
    EXPECT_NE(test::read_bytes(notepad_file()), QByteArray("not a token"));

    // The box after the take-over names the copy kept of the old file.
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(boxes_[2].title, QStringLiteral("原记事本已另存"));
    const QStringList copies =
        QDir(data_.path()).entryList({QStringLiteral("notepad.json.corrupt-*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(boxes_[2].text.contains(QDir::toNativeSeparators(data_.file(copies[0]))))
        << boxes_[2].text.toStdString();
    EXPECT_EQ(test::read_bytes(data_.file(copies[0])), QByteArray("not a token"));
}

// The question keeps its own opening and gives, once, the cause the files tell.
TEST_F(NotesManagerTest, TheDecryptQuestionNamesTheCauseOnce)
{
    const QString lead = QStringLiteral("本地记事本数据无法用当前账号解密：\n");
    const QString tail = QStringLiteral("\n\n是否清空本地记事本，并以当前账号开始全新的记事本？\n（原账号数据可在登录原"
                                        "账号后，通过「下载」从云端取回）");
    box_.account_key_ = "account-alice";
    const QByteArray alices = box_.encrypt("[{\"id\": 1, \"title\": \"a\"}]");
    const struct {
        const char* what;
        QByteArray file;
        const char* account;
        const char* key_problem;
        QString cause;
    } cases[] = {
        {"another account's notes", alices, "account-bob", "",
         QStringLiteral("该数据由其他云端账号（或其他设备）加密。")},
        {"a damaged key file", alices, nullptr, "账号密钥文件 .cloud_dk 已损坏，当前账号的密钥没有载入。",
         QStringLiteral("账号密钥文件 .cloud_dk 已损坏，当前账号的密钥没有载入。")},
        {"a damaged notes file", "\xEF\xBB\xBF[]", "account-alice", "",
         QStringLiteral("记事本文件已损坏：其内容既不是加密的记事数据，也不是记事列表。")},
    };
    for (const auto& c : cases) {
        test::write_bytes(notepad_file(), c.file);
        box_.account_key_.reset();
        if (c.account)
            box_.account_key_ = c.account;
        box_.key_problem_ = QString::fromUtf8(c.key_problem);
        boxes_.clear();
        script([](QDialog& d) { click(dynamic_cast<QMessageBox&>(d), QMessageBox::No); });
        EXPECT_FALSE(open_manager()) << c.what;
        ASSERT_EQ(boxes_.size(), 1u) << c.what;
        EXPECT_EQ(boxes_[0].text, lead + c.cause + tail) << c.what;
        EXPECT_EQ(boxes_[0].text.count(QStringLiteral("无法用当前账号解密")), 1) << c.what;
    }
}

TEST_F(NotesManagerTest, DeleteAsksWithTheCountAndClosesTheDeletedNotesEditor)
{
    seed(R"([{"id": 1, "title": "a"}, {"id": 2, "title": "b"}, {"id": 3, "title": "c"}])");
    NotesManagerWindow* window = open_manager();
    ASSERT_TRUE(window);
    feature_->notepad_edit_dialog(feature_->notepad_manager().notes()[0]);
    ASSERT_TRUE(feature_->editor_window(QStringLiteral("1")));

    window->widgets().table->selectRow(0);
    window->widgets().table->selectionModel()->select(window->widgets().table->model()->index(2, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    script([](QDialog& d) { click(dynamic_cast<QMessageBox&>(d), QMessageBox::No); });
    window->widgets().del_btn->click();
    EXPECT_EQ(boxes_.back().text, QStringLiteral("删除选中的 2 个记事？"));
    EXPECT_EQ(feature_->notepad_manager().notes().size(), 3u);

    script([](QDialog& d) { click(dynamic_cast<QMessageBox&>(d), QMessageBox::Yes); });
    window->widgets().del_btn->click();
    EXPECT_EQ(column(window->widgets().table, 1), QStringList{"b"});
    test::settle_saves(); // the editor closes once the delete is written
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(feature_->editor_window(QStringLiteral("1")));
    NotepadManager reread;
    ASSERT_TRUE(reread.reload());
    EXPECT_EQ(reread.notes().size(), 1u);

    script([](QDialog& d) { click(dynamic_cast<QMessageBox&>(d), QMessageBox::Yes); });
    window->widgets().del_btn->click();
    EXPECT_EQ(boxes_.back().text, QStringLiteral("删除该记事？"));
    EXPECT_EQ(rows(window->widgets().table), 0);
}

// The delete question, "请先选择一条记事。" and the import and export boxes
// belong to the main window; once each closes the manager is in front again.
TEST_F(NotesManagerTest, ItsBoxesSitOnTheMainWindowAndTheManagerComesBackInFront)
{
    seed(R"([{"id": 1, "title": "a"}])");
    NotesManagerWindow* window = open_manager();
    ASSERT_TRUE(window);
    QWidget* main = feature_->main_window();
    ASSERT_TRUE(main);
    main->show();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Boxes that come later (an import's or upload's outcome) leave it above the main window too.
    EXPECT_EQ(window->windowHandle()->transientParent(), main->windowHandle());
    const QString empty_workbook = dir_.filePath(QStringLiteral("none.xlsx"));
    test::write_bytes(empty_workbook, "not a workbook");
    const struct {
        QPushButton* button;
        bool with_selection;
        int boxes; // dialogs the click shows, each answered No, rejected or with a bad file
    } clicks[] = {
        {window->widgets().del_btn, true, 1},
        {window->widgets().crypto_btn, false, 1}, // "请先选择一条记事。"
        {window->widgets().exp_btn, true, 1},
        {window->widgets().imp_btn, true, 2}, // the file dialog, then the warning
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.button->text().toStdString());
        if (c.with_selection)
            window->widgets().table->selectRow(0);
        else
            window->widgets().table->selectionModel()->clearCurrentIndex();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([main] { return main->isActiveWindow(); }, 2000));
        int boxes_seen = 0;
        const auto while_open = [&](QDialog& d) {
            ++boxes_seen;
            EXPECT_EQ(d.parentWidget(), main);
            if (dynamic_cast<QFileDialog*>(&d)) {
                if (c.button == window->widgets().imp_btn)
                    choose_file(d, empty_workbook); // a file that cannot be read: a warning box follows
                else
                    d.reject();
                return;
            }
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            ASSERT_TRUE(d.windowHandle());
            EXPECT_EQ(d.windowHandle()->transientParent(), main->windowHandle());
            auto& box = dynamic_cast<QMessageBox&>(d);
            (box.button(QMessageBox::No) ? box.button(QMessageBox::No) : box.buttons().first())->click();
        };
        for (int k = 0; k < c.boxes; ++k)
            script(while_open);
        c.button->click();
        // An import's workbook is read on a worker; its boxes come when it is in.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !feature_->reading_workbook(); }, 20000));
        EXPECT_TRUE(scripted_.empty());
        scripted_.clear();
        EXPECT_EQ(boxes_seen, c.boxes);
        EXPECT_TRUE(QTest::qWaitFor([window] { return window->isActiveWindow(); }, 2000));
    }
    EXPECT_EQ(feature_->notepad_manager().notes().size(), 1u);
    EXPECT_EQ(boxes_[1].text, QStringLiteral("请先选择一条记事。"));
}

// On a full or read-only data folder a delete says why and changes nothing:
// the row, the note and its open editor stay.
// The disk refuses the delete once its write is on the way: when it ends the
// user is told why, the rows come back and the editor stays open.
TEST_F(NotesManagerTest, ADeleteThatCannotBeSavedSaysWhyAndKeepsRowAndEditor)
{
    seed(R"([{"id": 1, "title": "a"}, {"id": 2, "title": "b"}])");
    NotesManagerWindow* window = open_manager();
    ASSERT_TRUE(window);
    feature_->notepad_edit_dialog(feature_->notepad_manager().notes()[0]);
    ASSERT_TRUE(feature_->editor_window(QStringLiteral("1")));
    const QByteArray before = test::read_bytes(notepad_file());
    const struct {
        int error;
        const char* text;
    } faults[] = {
        {ENOSPC, "保存记事本失败：磁盘空间不足，notepad.json 未能写入，刚才的修改没有保存。"},
        {EROFS, "保存记事本失败：数据文件夹只读，notepad.json 未能写入，刚才的修改没有保存。"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.text);
        window->widgets().table->selectAll();
        boxes_.clear();
        script([](QDialog& d) { click(dynamic_cast<QMessageBox&>(d), QMessageBox::Yes); });
        _set_atomic_write_fault([&f](AtomicWriteStep step) { return step == AtomicWriteStep::create ? f.error : 0; });
        window->widgets().del_btn->click();
        test::settle_saves();
        _set_atomic_write_fault({});
        ASSERT_EQ(boxes_.size(), 2u);
        EXPECT_EQ(boxes_[1].title, QStringLiteral("保存失败"));
        EXPECT_EQ(boxes_[1].text, QString::fromUtf8(f.text));
        EXPECT_EQ(column(window->widgets().table, 1), (QStringList{"a", "b"}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(feature_->editor_window(QStringLiteral("1")));
        EXPECT_TRUE(feature_->editor_window(QStringLiteral("1"))->isVisible());
        EXPECT_EQ(test::read_bytes(notepad_file()), before);
    }
}

TEST_F(NotesManagerTest, LockAndUnlockDialogsThroughTheCryptoButton)
{
    seed(R"([{"id": 1, "title": "a", "content": "秘密"}])");
    NotesManagerWindow* window = open_manager();
    ASSERT_TRUE(window);

    QString error_text;
    QString error_after_retry = QStringLiteral("<unset>");
    script([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("设置记事密码"));
        auto fields = d.findChildren<QLineEdit*>();
        fields[0]->setText(QStringLiteral("  "));
        fields[1]->setText(QStringLiteral(" "));
        click_button(d, "确定加密");
        error_text = d.findChild<QLabel*>(QStringLiteral("error_label"))->text();
        fields[1]->setText(QStringLiteral("  "));
        click_button(d, "确定加密"); // shows "已加密", then closes
        test::settle_saves();
        error_after_retry = d.findChild<QLabel*>(QStringLiteral("error_label"))->text();
    });
    window->widgets().crypto_btn->click();
    EXPECT_EQ(error_text, QStringLiteral("两次输入的密码不一致"));
    EXPECT_EQ(error_after_retry, QString()); // the old complaint is gone once a retry passes
    EXPECT_EQ(boxes_.back().title, QStringLiteral("已加密"));
    EXPECT_EQ(column(window->widgets().table, 2), QStringList{"**"});
    EXPECT_EQ(window->widgets().crypto_btn->text(), QStringLiteral("解密"));

    // 临时解密 opens the editor on the plaintext; the note stays locked.
    script([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("解密记事"));
        d.findChild<QLineEdit*>()->setText(QStringLiteral("wrong"));
        click_button(d, "临时解密");
        error_text = d.findChild<QLabel*>(QStringLiteral("error_label"))->text();
        d.findChild<QLineEdit*>()->setText(QStringLiteral("  "));
        QTest::keyClick(d.findChild<QLineEdit*>(), Qt::Key_Return); // Enter opens as 临时解密 does
        wait_for_work(d);
    });
    window->widgets().edit_btn->click();
    EXPECT_EQ(error_text, QStringLiteral("密码错误"));
    NoteEditorWindow* editor = feature_->editor_window(QStringLiteral("1"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->widgets().text_edit->toPlainText(), QStringLiteral("秘密"));
    editor->reject();

    script([&](QDialog& d) {
        d.findChild<QLineEdit*>()->setText(QStringLiteral("  "));
        click_button(d, "取消加密");
        test::settle_saves();
    });
    window->widgets().crypto_btn->click();
    EXPECT_EQ(boxes_.back().title, QStringLiteral("已取消加密"));
    EXPECT_EQ(column(window->widgets().table, 2), QStringList{"秘密"});
    EXPECT_EQ(window->widgets().crypto_btn->text(), QStringLiteral("加密"));
}

// A lock or unlock that cannot be stored names its cause: a full disk in
// place of the dialog's guess, the guess with the cause where the encryption
// keys are missing. The note stays as it was.
TEST_F(NotesManagerTest, ALockThatCannotBeStoredSaysItsCause)
{
    seed(R"([{"id": 1, "title": "a", "content": "秘密"}])");
    NotesManagerWindow* window = open_manager();
    ASSERT_TRUE(window);
    const struct {
        int error;    // of the disk write; 0 for none
        bool no_keys; // the box holds no usable key
        QString text;
    } faults[] = {
        {ENOSPC, false,
         QStringLiteral("加密失败：保存记事本失败：磁盘空间不足，notepad.json 未能写入，刚才的修改没有保存。")},
        {0, true, QStringLiteral("加密失败（写盘错误或未登录）：保存记事本失败：加密密钥不可用，请重新登录后再试。")},
    };
    const auto device_key = box_.device_key_;
    for (const auto& f : faults) {
        SCOPED_TRACE(f.text.toStdString());
        QString error_text;
        script([&](QDialog& d) {
            auto fields = d.findChildren<QLineEdit*>();
            fields[0]->setText(QStringLiteral("pw"));
            fields[1]->setText(QStringLiteral("pw"));
            _set_atomic_write_fault(
                [&f](AtomicWriteStep step) { return step == AtomicWriteStep::write ? f.error : 0; });
            if (f.no_keys)
                box_.device_key_.reset();
            click_button(d, "确定加密");
            test::settle_saves();
            _set_atomic_write_fault({});
            box_.device_key_ = device_key;
            error_text = d.findChild<QLabel*>(QStringLiteral("error_label"))->text();
            d.reject();
        });
        window->widgets().crypto_btn->click();
        EXPECT_EQ(error_text, f.text);
        EXPECT_EQ(column(window->widgets().table, 2), QStringList{"秘密"});
    }

    // Locked, then the disk fills: taking the lock off says why it failed.
    ASSERT_TRUE(feature_->notepad_manager().lock_note(1, QStringLiteral("pw")));
    test::settle_saves();
    window->refresh_table();
    QString error_text;
    script([&](QDialog& d) {
        d.findChild<QLineEdit*>()->setText(QStringLiteral("pw"));
        _set_atomic_write_fault([](AtomicWriteStep step) { return step == AtomicWriteStep::write ? ENOSPC : 0; });
        click_button(d, "取消加密");
        test::settle_saves();
        _set_atomic_write_fault({});
        error_text = d.findChild<QLabel*>(QStringLiteral("error_label"))->text();
        d.reject();
    });
    window->widgets().crypto_btn->click();
    EXPECT_EQ(
        error_text,
        QStringLiteral("取消加密失败：保存记事本失败：磁盘空间不足，notepad.json 未能写入，刚才的修改没有保存。"));
    EXPECT_TRUE(_note_is_locked(feature_->notepad_manager().notes()[0]));
}

// A lock dialog's key is made on a worker: the click returns with the note
// as it was and the dialog's button off until the key is in, and the note
// changes only then. A dialog closed before its key is in changes nothing.
TEST_F(NotesManagerTest, ALockDialogsKeyIsMadeOnAWorker)
{
    seed(R"([{"id": 1, "title": "a", "content": "秘密"}])");
    NotesManagerWindow* window = open_manager();
    ASSERT_TRUE(window);
    const NotepadManager& store = feature_->notepad_manager();
    const auto locked = [&store] { return _note_is_locked(store.notes()[0]); };

    bool locked_at_click = true;
    bool button_on_at_click = true;
    script([&](QDialog& d) {
        auto fields = d.findChildren<QLineEdit*>();
        fields[0]->setText(QStringLiteral("pw"));
        fields[1]->setText(QStringLiteral("pw"));
        QPushButton* ok = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        ok->click();
        locked_at_click = locked();
        button_on_at_click = ok->isEnabled();
        EXPECT_TRUE(QTest::qWaitFor(locked, 10000));
        test::settle_saves(); // "已加密" once the lock is written
    });
    window->widgets().crypto_btn->click();
    EXPECT_FALSE(locked_at_click);
    EXPECT_FALSE(button_on_at_click);
    ASSERT_TRUE(locked());
    EXPECT_EQ(boxes_.back().title, QStringLiteral("已加密"));

    for (const char* button : {"取消加密", "临时解密"}) {
        SCOPED_TRACE(button);
        boxes_.clear();
        script([&](QDialog& d) {
            d.findChild<QLineEdit*>()->setText(QStringLiteral("pw"));
            for (QPushButton* b : d.findChildren<QPushButton*>()) {
                if (b->text() == QString::fromUtf8(button))
                    b->click();
            }
            d.reject();
        });
        window->widgets().crypto_btn->click();
        ASSERT_TRUE(QTest::qWaitFor([] { return _running_live_threads() == 0; }, 10000));
        QCoreApplication::processEvents(); // the key's arrival, dropped
        EXPECT_TRUE(locked());
        EXPECT_TRUE(boxes_.empty());
        EXPECT_FALSE(feature_->editor_window(QStringLiteral("1")));
    }
}

TEST_F(NotesManagerTest, UploadDownloadAndTheButtonSwitch)
{
    seed(R"([{"id": 1, "title": "a"}])");
    NotesManagerWindow* window = open_manager();
    ASSERT_TRUE(window);
    window->widgets().note_up_btn->click();
    seed(R"([{"id": 1, "title": "a"}, {"id": 2, "title": "云端"}])"); // what the download wrote
    window->widgets().note_down_btn->click();
    ASSERT_EQ(sync_calls_.size(), 2u);
    EXPECT_EQ(sync_calls_[0].mode, QStringLiteral("upload"));
    EXPECT_EQ(sync_calls_[0].module, QStringLiteral("notepad"));
    EXPECT_EQ(sync_calls_[0].files, QStringList{notepad_file()});
    EXPECT_FALSE(sync_calls_[0].has_refresh);
    EXPECT_EQ(sync_calls_[0].parent, window);
    // The downloaded list is read back off the GUI thread; the table follows.
    settle_load();
    EXPECT_EQ(column(window->widgets().table, 1), (QStringList{"a", "云端"}));

    QPushButton status_button(QStringLiteral("记事本"), &main_window_);
    feature_->set_notepad_button(&status_button);
    config_.put("show_notepad_btn", false);
    feature_->update_notepad_btn_visibility(); // the one-time migration shows it
    EXPECT_FALSE(status_button.isHidden());
    EXPECT_EQ(config_.get("notepad_btn_v102_migrated"), true);
    window->widgets().show_notepad_checkbox->setChecked(false);
    EXPECT_TRUE(status_button.isHidden());
    Config reread;
    EXPECT_EQ(reread.get("show_notepad_btn"), false);
}

// A switch or size the user changes while config.json cannot be written:
// the change holds, and the user learns it was not kept.
TEST_F(NotesManagerTest, ASettingThatCannotBeSavedIsReportedAsNotKept)
{
    NotesManagerWindow* window = open_manager();
    ASSERT_TRUE(window);
    feature_->notepad_edit_dialog();
    NoteEditorWindow* editor = feature_->editor_window(QStringLiteral("__new__"));
    ASSERT_TRUE(editor);
    const bool shown = window->widgets().show_notepad_checkbox->isChecked();
    boxes_.clear();
    _set_atomic_write_fault([](AtomicWriteStep step) { return step == AtomicWriteStep::rename ? ENOSPC : 0; });
    window->widgets().show_notepad_checkbox->setChecked(!shown);
    editor->widgets().size_combo->setCurrentIndex(editor->widgets().size_combo->currentIndex() == 0 ? 1 : 0);
    // The same setting failing again is not told twice.
    editor->widgets().size_combo->setCurrentIndex(editor->widgets().size_combo->currentIndex() == 0 ? 1 : 0);
    test::settle_saves();
    _set_atomic_write_fault({});
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("设置未保存"));
    EXPECT_TRUE(boxes_[0].text.startsWith(QStringLiteral("「显示记事本按钮」的更改未能保存")))
        << boxes_[0].text.toStdString();
    EXPECT_TRUE(boxes_[0].text.contains(QStringLiteral("下次启动将恢复为原来的设置"))) << boxes_[0].text.toStdString();
    EXPECT_TRUE(boxes_[1].text.startsWith(QStringLiteral("「记事本字号」的更改未能保存")))
        << boxes_[1].text.toStdString();
    EXPECT_EQ(config_.get("show_notepad_btn"), !shown); // held for this run
    Config reread;
    EXPECT_NE(reread.get("show_notepad_btn", shown), !shown); // not on disk
    editor->reject();
}

TEST_F(NotesManagerTest, ExportAndImportCommands)
{
    seed(R"([{"id": 1, "title": "甲", "content": "一", "created": "2024-01-01 00:00:00"},
             {"id": 2, "title": "乙", "content": "二"}])");
    NotesManagerWindow* window = open_manager();
    ASSERT_TRUE(window);
    ASSERT_TRUE(feature_->notepad_manager().lock_note(2, QStringLiteral("pw")));

    const QString target = dir_.filePath(QStringLiteral("导出"));
    script([&](QDialog& d) { choose_file(d, target); });
    script([&](QDialog& d) {
        auto& input = dynamic_cast<QInputDialog&>(d);
        EXPECT_TRUE(input.labelText().startsWith(QStringLiteral("有 1 条记事设置了独立密码。")));
        input.setTextValue(QString());
        input.accept();
    });
    window->widgets().exp_btn->click();
    // The workbook is written on a worker; its box comes when it is in.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !feature_->exporting(); }, 20000));
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().title, QStringLiteral("导出完成"));
    EXPECT_TRUE(boxes_.back().text.contains(QStringLiteral("其中 1 条加密记事没能解开")));
    const QJsonObject view = test::openpyxl_view(target + QStringLiteral(".xlsx"));
    EXPECT_EQ(view["rows"].toArray().size(), 3);

    // Importing that workbook appends two notes (the locked one as placeholder).
    script([&](QDialog& d) { choose_file(d, target + QStringLiteral(".xlsx")); });
    script([](QDialog& d) { click(dynamic_cast<QMessageBox&>(d), QMessageBox::Yes); });
    window->widgets().imp_btn->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !feature_->reading_workbook(); }, 20000));
    test::settle_saves(); // "已导入" once the notes are written
    EXPECT_TRUE(boxes_[boxes_.size() - 2].text.startsWith(
        QStringLiteral("从该文件读到 2 条记事。\n\n导入方式为「追加」：现有 2 条会保留")));
    EXPECT_EQ(boxes_.back().text, QStringLiteral("已导入 2 条记事，现在共 4 条。"));
    EXPECT_EQ(column(window->widgets().table, 1), (QStringList{"甲", "乙", "甲", "乙"}));
    EXPECT_EQ(column(window->widgets().table, 2)[3], QStringLiteral("（已加密，未导出内容）"));

    // A damaged workbook is refused with its reason; the store is unchanged.
    const QString broken = dir_.filePath(QStringLiteral("坏.xlsx"));
    test::write_bytes(broken, "PK\x03\x04garbage");
    script([&](QDialog& d) { choose_file(d, broken); });
    window->widgets().imp_btn->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !feature_->reading_workbook(); }, 20000));
    EXPECT_EQ(boxes_.back().title, QStringLiteral("导入失败"));
    EXPECT_TRUE(boxes_.back().text.startsWith(QStringLiteral("读取 Excel 失败：\n")));
    EXPECT_EQ(feature_->notepad_manager().notes().size(), 4u);
}

// The export's box names the notes it had to cut to the workbook's cell limit.
TEST_F(NotesManagerTest, TheExportSaysWhichNotesWereCut)
{
    seed(QStringLiteral(R"([{"id": 1, "title": "长", "content": "%1"}, {"id": 2, "title": "短", "content": "二"}])")
             .arg(QString(40000, QChar(u'长')))
             .toUtf8()
             .constData());
    NotesManagerWindow* window = open_manager();
    ASSERT_TRUE(window);
    script([&](QDialog& d) { choose_file(d, dir_.filePath(QStringLiteral("导出.xlsx"))); });
    window->widgets().exp_btn->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !feature_->exporting(); }, 20000));
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().title, QStringLiteral("导出完成"));
    EXPECT_TRUE(boxes_.back().text.endsWith(QStringLiteral(
        "\n\n其中 1 条记事超过 Excel 单元格上限（32767 个字符），超出部分没有导出：\n「长」截去 7233 个字符")))
        << boxes_.back().text.toStdString();
}

// An import's workbook is read on a worker: the click returns before the
// question, a second import meanwhile is turned away, and the notes are
// added once the read is in and the question answered.
TEST_F(NotesManagerTest, AnImportsWorkbookIsReadOnAWorker)
{
    seed(R"([{"id": 1, "title": "甲", "content": "一"}])");
    NotesManagerWindow* window = open_manager();
    ASSERT_TRUE(window);
    const QString workbook = dir_.filePath(QStringLiteral("导入.xlsx"));
    notepad_export_xlsx(parse(R"([{"id": 7, "title": "乙", "content": "二", "created": "2024-05-06 07:08:09"}])"),
                        workbook);

    script([&](QDialog& d) { choose_file(d, workbook); });
    window->widgets().imp_btn->click();
    EXPECT_TRUE(boxes_.empty()); // no question before the read is in
    EXPECT_TRUE(feature_->reading_workbook());
    window->widgets().imp_btn->click();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, QStringLiteral("上一次导入还在读取 Excel 文件，请等它读完后再导入。"));

    boxes_.clear();
    // The read's busy box ended with the read: the question's own event loop,
    // run past the box's moment, does not bring it up over the question.
    bool busy_box_seen = true;
    script([&busy_box_seen](QDialog& d) {
        QEventLoop asking;
        QTimer::singleShot(400, &asking, &QEventLoop::quit);
        asking.exec();
        const auto widgets = QApplication::allWidgets();
        busy_box_seen = std::any_of(widgets.begin(), widgets.end(),
                                    [](QWidget* w) { return qobject_cast<NotesBusyBox*>(w) && w->isVisible(); });
        click(dynamic_cast<QMessageBox&>(d), QMessageBox::Yes);
    });
    ASSERT_TRUE(QTest::qWaitFor([this] { return !feature_->reading_workbook(); }, 20000));
    test::settle_saves();
    EXPECT_FALSE(busy_box_seen);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_TRUE(boxes_[0].text.startsWith(QStringLiteral("从该文件读到 1 条记事。")));
    EXPECT_EQ(boxes_[1].text, QStringLiteral("已导入 1 条记事，现在共 2 条。"));
    const NotepadReadResult on_disk = notepad_disk_read();
    ASSERT_TRUE(on_disk.notes);
    ASSERT_EQ(on_disk.notes->size(), 2u);
    // Written as every note is: its fields in their order, a new id, the workbook's time.
    EXPECT_EQ((*on_disk.notes)[1].dump(),
              parse(R"({"id": 2, "title": "乙", "content": "二", "created": "2024-05-06 07:08:09"})").dump());
}

} // namespace
} // namespace brindle
