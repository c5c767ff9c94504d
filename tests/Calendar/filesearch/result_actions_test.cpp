// The result actions on a real search over a temporary tree: the batch
// path list and check marks, rename in place, open, delete to the trash,
// clipboard formats, properties and the context menu.
#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/filesearch/change_reports.h"
#include "Calendar/filesearch/file_search_constants.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_actions.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/square_preview.h"
#include "Calendar/filesearch/search_settings.h"
#include "Calendar/winshell/shell_open.h"
#include "platform/byte_paths.h"
#include "platform/dir_listing.h"
#include "platform/freedesktop_trash.h"
#include "search/file_index_store.h"
#include "support/awkward_names.h"
#include "support/keyed_single_shots.h"
#include "support/temp_data_dir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <unistd.h>

#include "Calendar/filesearch/qstring_print.h"

namespace brindle {
namespace {

struct Box {
    QString title;
    QString text;
};

class ResultActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data_.isValid() && tree_.isValid());
        set_data_dir_override(data_.path());
        root_ = QDir(tree_.path()).absolutePath();
        for (const char* dir : {"docs", "docs/sub", "docs2"})
            QDir().mkpath(root_ + "/" + dir);
        for (const char* f : {"docs/a.txt", "docs/b.txt", "docs/sub/c.txt", "docs2/d.txt", "e.txt"})
            write(f, "hello");
        SearchSettings s;
        s.root_dirs = {root_};
        _save_search_settings(data_.path() + "/file_search_settings.json", s);
        set_dialog_answer_hook([this](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            boxes_.append({box.windowTitle(), box.text()});
            box.button(box.button(QMessageBox::Yes) ? answer_ : QMessageBox::Ok)->click();
        });
    }
    void TearDown() override
    {
        set_dialog_answer_hook({});
        feature_.reset();
        page_.reset();
        set_data_dir_override(QString());
    }

    void write(const QString& rel, const QByteArray& bytes)
    {
        QFile f(root_ + "/" + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The page showing every entry of the tree, sorted by name.
    void search_all()
    {
        FileSearchHost host;
        host.defer = deferred_.as_defer();
        host.page_shown = [] { return true; };
        host.mem_release_self = [] {};
        host.search_initialized = [] { return true; };
        host.settings_file = data_.path() + "/file_search_settings.json";
        feature_ = std::make_unique<FileSearchFeature>(std::move(host));
        page_.reset(feature_->_create_file_search_page());
        actions().set_shell_open([this](const QString& p) { opened_ << p; });
        actions().set_reveal([this](const QString& p) { revealed_ << p; });
        search(root_);
    }
    void search(const QString& text)
    {
        feature_->widgets().search_edit->setText(text);
        feature_->widgets().search_timer->stop();
        feature_->start_file_search();
        ASSERT_TRUE(QTest::qWaitFor([this] { return settled(); }, 20000)) << status().toStdString();
    }
    bool settled() const { return test::page_settled(*feature_); }
    ResultActions& actions() { return *feature_->widgets().result_actions; }
    // What looks at the disk (a rename, a move to the trash, the check that
    // picked files are still there) runs off the GUI thread: these wait until
    // what it found or did is shown.
    void settle_file_ops() { ASSERT_TRUE(test::file_ops_done(*feature_)); }
    void rename_cell(QTableWidgetItem* it, const QString& name)
    {
        it->setText(name);
        settle_file_ops();
    }
    void delete_selected()
    {
        actions()._delete_selected();
        settle_file_ops();
    }
    ResultTable& table() { return *feature_->widgets().file_result_table; }
    QString status() const { return feature_->widgets().search_status_label->text(); }
    int row_of(const QString& rel)
    {
        for (int r = 0; r < table().rowCount(); ++r)
            if (table().item(r, 0)->data(Qt::UserRole).toString() == root_ + "/" + rel)
                return r;
        return -1;
    }
    QTableWidgetItem* cell(const QString& rel)
    {
        const int r = row_of(rel);
        return r < 0 ? nullptr : table().item(r, 0);
    }
    void check(const QString& rel) { cell(rel)->setCheckState(Qt::Checked); }
    void select(const QStringList& rels)
    {
        table().clearSelection();
        for (const QString& rel : rels)
            table().selectionModel()->select(table().model()->index(row_of(rel), 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The preview, read off the GUI thread, comes to start with `head`.
    bool preview_shows(const QString& head)
    {
        return QTest::qWaitFor([&] { return feature_->widgets().preview_view->toPlainText().startsWith(head); }, 10000);
    }
    QStringList full(const QStringList& rels) const
    {
        QStringList out;
        for (const QString& rel : rels)
            out << root_ + "/" + rel;
        return out;
    }

    QTemporaryDir data_;
    QTemporaryDir tree_;
    QString root_;
    brindle::test::KeyedSingleShots deferred_;
    std::unique_ptr<QWidget> page_;
    std::unique_ptr<FileSearchFeature> feature_;
    QList<Box> boxes_;
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
    QStringList opened_;
    QStringList revealed_;
};

TEST_F(ResultActionsTest, CheckedRowsComeFirstInTableOrderThenTheSelectionEachOnce)
{
    search_all();
    EXPECT_TRUE(actions()._selected_paths().isEmpty());
    select({"e.txt", "docs/a.txt"});
    EXPECT_EQ(actions()._selected_paths().size(), 2);
    check("docs2/d.txt");
    check("docs/a.txt");
    EXPECT_EQ(status(), QStringLiteral("已勾选 2 项 — 点右侧「打开文件 / 复制 / 剪切 / 删除」批量操作"));
    const QStringList paths = actions()._selected_paths();
    ASSERT_EQ(paths.size(), 3);
    EXPECT_EQ(paths.mid(0, 2),
              row_of("docs/a.txt") < row_of("docs2/d.txt") ? full({"docs/a.txt", "docs2/d.txt"})
                                                           : full({"docs2/d.txt", "docs/a.txt"}));
    EXPECT_EQ(paths[2], root_ + "/e.txt");

    // Clearing the marks keeps the rows and the selection.
    const int rows = table().rowCount();
    actions()._clear_checked_results();
    EXPECT_EQ(status(), QStringLiteral("已取消全部勾选"));
    EXPECT_EQ(table().rowCount(), rows);
    EXPECT_EQ(actions()._selected_paths().size(), 2);
}

TEST_F(ResultActionsTest, OneCheckPastTheBoundEmptiesTheCheckedSet)
{
    search_all();
    QSet<QString>& checked = static_cast<ResultActionsPage&>(*feature_).checked_paths();
    for (int i = 0; i < 20000; ++i)
        checked.insert(QStringLiteral("/elsewhere/%1").arg(i));
    check("e.txt");
    EXPECT_EQ(feature_->snapshot().checked_paths, 0);
    EXPECT_EQ(status(), QStringLiteral("已取消全部勾选"));
    EXPECT_EQ(cell("e.txt")->checkState(), Qt::Checked); // the mark stays visible
    EXPECT_TRUE(actions()._selected_paths().isEmpty());
}

TEST_F(ResultActionsTest, SelectAllChecksAndSelectsEveryRowThenUndoesIt)
{
    search_all();
    const int rows = table().rowCount();
    ASSERT_GE(rows, 8);
    const auto marks = [this] {
        int checked = 0;
        for (int r = 0; r < table().rowCount(); ++r)
            checked += table().item(r, 0)->checkState() == Qt::Checked ? 1 : 0;
        return checked;
    };
    // The view hears of the marks as one change of the whole mark column.
    QSignalSpy changes(table().model(), &QAbstractItemModel::dataChanged);
    QSignalSpy item_changes(&table(), &QTableWidget::itemChanged);
    // One row checked beforehand: select-all completes the marks.
    check("e.txt");
    changes.clear();
    actions()._select_all_results();
    EXPECT_EQ(marks(), rows);
    EXPECT_EQ(status(), QStringLiteral("已勾选 %1 项 — 点右侧「打开文件 / 复制 / 剪切 / 删除」批量操作").arg(rows));
    EXPECT_EQ(table().selectionModel()->selectedRows().size(), rows);
    EXPECT_EQ(actions()._selected_paths().size(), rows);
    EXPECT_EQ(feature_->snapshot().checked_paths, rows);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex(), table().model()->index(0, 0));
    EXPECT_EQ(changes[0][1].toModelIndex(), table().model()->index(rows - 1, 0));
    EXPECT_EQ(item_changes.size(), 1); // the single hand-made check only

    // Everything checked: the second press takes the marks and the selection away.
    actions()._select_all_results();
    EXPECT_EQ(marks(), 0);
    EXPECT_EQ(status(), QStringLiteral("已取消全部勾选"));
    EXPECT_TRUE(table().selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(feature_->snapshot().checked_paths, 0);

    // 清勾选 after select-all clears every mark and keeps rows and selection.
    actions()._select_all_results();
    changes.clear();
    actions()._clear_checked_results();
    EXPECT_EQ(marks(), 0);
    EXPECT_EQ(table().rowCount(), rows);
    EXPECT_EQ(table().selectionModel()->selectedRows().size(), rows);
    EXPECT_EQ(feature_->snapshot().checked_paths, 0);
    EXPECT_EQ(status(), QStringLiteral("已取消全部勾选"));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(item_changes.size(), 1);
    // A mark set by hand afterwards is counted on its own again.
    check("e.txt");
    EXPECT_EQ(status(), QStringLiteral("已勾选 1 项 — 点右侧「打开文件 / 复制 / 剪切 / 删除」批量操作"));
}

// A refresh of the list puts a selection of every row back as one change,
// so the preview reads the selection once, not once per row.
TEST_F(ResultActionsTest, AWholeSelectionComesBackFromARefreshInOneChange)
{
    search_all();
    const int rows = table().rowCount();
    actions()._select_all_results();
    // Rows between the kept ones are not selected back.
    table().selectionModel()->select(table().model()->index(row_of("docs/a.txt"), 0),
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    table().selectionModel()->setCurrentIndex(table().model()->index(row_of("e.txt"), 0),
                                              QItemSelectionModel::NoUpdate);
    feature_->_fs_capture_selection();
    table().clearSelection();
    QSignalSpy changes(&table(), &QTableWidget::itemSelectionChanged);
    feature_->_fs_restore_selection();
    EXPECT_EQ(changes.size(), 2); // the current cell's row, then the rest at once
    EXPECT_EQ(table().selectionModel()->selectedRows().size(), rows - 1);
    EXPECT_FALSE(table().selectionModel()->isRowSelected(row_of("docs/a.txt"), {}));
    EXPECT_EQ(table().currentRow(), row_of("e.txt"));
    EXPECT_EQ(actions()._selected_paths().size(), rows); // every row is still checked
}

TEST_F(ResultActionsTest, RenameRefusesBadNamesAndNeverReplacesAnItem)
{
    search_all();
    struct Case {
        const char* typed;
        const char* title; // empty: no box
        bool renamed;
    } cases[] = {
        {"", "重命名失败", false},   {"  ", "重命名失败", false},      {".", "重命名失败", false},
        {"..", "重命名失败", false}, {"x/y.txt", "重命名失败", false}, {"x\\y.txt", "重命名失败", false},
        {"b.txt", "重命名", false},  {"sub", "重命名", false},         {" a.txt ", "", false},
    };
    for (const Case& c : cases) {
        boxes_.clear();
        QTableWidgetItem* it = cell("docs/a.txt");
        ASSERT_NE(it, nullptr) << c.typed;
        rename_cell(it, QString::fromUtf8(c.typed));
        if (*c.title) {
            ASSERT_EQ(boxes_.size(), 1) << c.typed;
            EXPECT_EQ(boxes_[0].title, QString::fromUtf8(c.title)) << c.typed;
            EXPECT_EQ(it->text(), QStringLiteral("a.txt")) << c.typed;
            if (boxes_[0].title == QStringLiteral("重命名"))
                EXPECT_EQ(boxes_[0].text, QStringLiteral("已存在同名文件，未重命名。"));
        } else {
            EXPECT_TRUE(boxes_.isEmpty()) << c.typed;
            rename_cell(it, QStringLiteral("a.txt"));
        }
        EXPECT_TRUE(QFile::exists(root_ + "/docs/a.txt")) << c.typed;
        EXPECT_EQ(QFile(root_ + "/docs/b.txt").size(), 5) << c.typed;
    }
}

TEST_F(ResultActionsTest, RenameMovesTheFileTheRowAndTheIndexRecord)
{
    search_all();
    QTableWidgetItem* it = cell("docs");
    ASSERT_NE(it, nullptr);
    check("docs");
    test::ChangeReports reports(*feature_);
    rename_cell(it, QStringLiteral("文档 & more"));
    EXPECT_TRUE(boxes_.isEmpty());
    const QString moved = root_ + QStringLiteral("/文档 & more");
    EXPECT_TRUE(QFileInfo(moved + "/a.txt").isFile());
    EXPECT_FALSE(QFileInfo::exists(root_ + "/docs"));
    EXPECT_EQ(it->data(Qt::UserRole).toString(), moved);
    EXPECT_EQ(it->data(SORT_ROLE).toString(), QStringLiteral("文档 & more"));
    EXPECT_EQ(it->toolTip(), moved);
    EXPECT_EQ(status(), QStringLiteral("已重命名：文档 & more"));
    EXPECT_EQ(it->checkState(), Qt::Checked);
    ASSERT_TRUE(reports.await({root_ + "/docs", moved})) << reports.heard().toStdString();
    search(QStringLiteral("c.txt"));
    ASSERT_EQ(table().rowCount(), 1);
    EXPECT_EQ(table().item(0, 0)->data(Qt::UserRole).toString(), moved + "/sub/c.txt");
}

TEST(RenameStem, TheEditorSelectsTheNameWithoutItsExtension)
{
    const struct {
        const char* name;
        bool is_dir;
        int selected;
    } cases[] = {
        {"a.txt", false, 1},     {"archive.tar.gz", false, 11}, {".bashrc", false, 7},   {"noext", false, 5},
        {"trailing.", false, 8}, {"my.folder", true, 9},        {"报告.docx", false, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_rename_stem_length(QString::fromUtf8(c.name), c.is_dir), c.selected) << c.name;
}

TEST_F(ResultActionsTest, RenameEditsTheStemAndThePreviewFollowsTheFile)
{
    search_all();
    select({"docs/a.txt"});
    ASSERT_TRUE(preview_shows(QStringLiteral("文件: a.txt")));
    actions()._on_result_double_clicked(cell("docs/a.txt"));
    auto* editor = qobject_cast<QLineEdit*>(table().indexWidget(table().model()->index(row_of("docs/a.txt"), 0)));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selectedText(), QStringLiteral("a"));
    // Typing replaces the stem only; committing renames the file.
    QTest::keyClicks(editor, QStringLiteral("renamed"));
    EXPECT_EQ(editor->text(), QStringLiteral("renamed.txt"));
    QTest::keyClick(editor, Qt::Key_Return); // commits through the event loop
    ASSERT_TRUE(QTest::qWaitFor([this] { return QFileInfo(root_ + "/docs/renamed.txt").isFile(); }, 5000));
    EXPECT_TRUE(preview_shows(QStringLiteral("文件: renamed.txt")))
        << feature_->widgets().preview_view->toPlainText().toStdString();
}

// A folder's dots are part of its name. The row says it is a folder: the
// editor does not look at the disk, which may stall, and still goes by the
// row when the folder has gone meanwhile.
TEST_F(ResultActionsTest, AFoldersEditorSelectsItsWholeNameByTheRow)
{
    ASSERT_TRUE(QDir().mkpath(root_ + "/my.folder"));
    search_all();
    feature_->stage({.parked = true}); // the rows stay, as when a change was not seen
    ASSERT_TRUE(QDir(root_ + "/my.folder").removeRecursively());
    for (const char* rel : {"my.folder", "docs/a.txt"}) {
        SCOPED_TRACE(rel);
        select({rel});
        actions()._on_result_double_clicked(cell(rel));
        auto* editor = qobject_cast<QLineEdit*>(table().indexWidget(table().model()->index(row_of(rel), 0)));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->selectedText(), QString::fromUtf8(rel == std::string("my.folder") ? "my.folder" : "a"));
        QTest::keyClick(editor, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !table().editing_name(); }, 5000));
    }
}

TEST_F(ResultActionsTest, OpensThatCameToNothingShareOneChineseBox)
{
    search_all();
    actions()._report_open_failure(QStringLiteral("无法打开「a.xyz」：一"));
    actions()._report_open_failure(QStringLiteral("无法打开「b.xyz」：二"));
    EXPECT_TRUE(boxes_.isEmpty()); // shown once the event loop runs
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes_.isEmpty(); }, 5000));
    QCoreApplication::sendPostedEvents(); // a second box would have been queued by now
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("打开文件"));
    EXPECT_EQ(boxes_[0].text, QStringLiteral("无法打开「a.xyz」：一\n无法打开「b.xyz」：二"));
}

TEST_F(ResultActionsTest, OpeningElevenPathsAsksFirstTenDoNot)
{
    for (int i = 0; i < 11; ++i)
        write(QStringLiteral("many_%1.dat").arg(i), "x");
    search_all();
    search(QStringLiteral("many_"));
    ASSERT_EQ(table().rowCount(), 11);
    select({});
    for (int r = 0; r < 10; ++r)
        table().item(r, 0)->setCheckState(Qt::Checked);
    actions()._open_selected_file();
    settle_file_ops();
    EXPECT_TRUE(boxes_.isEmpty());
    EXPECT_EQ(opened_.size(), 10);

    opened_.clear();
    table().item(10, 0)->setCheckState(Qt::Checked);
    answer_ = QMessageBox::No;
    actions()._open_selected_file();
    settle_file_ops();
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("批量打开"));
    EXPECT_EQ(boxes_[0].text, QStringLiteral("已选 11 项，将逐个用默认程序打开。确定继续吗？"));
    EXPECT_TRUE(opened_.isEmpty());
    answer_ = QMessageBox::Yes;
    actions()._open_selected_file();
    settle_file_ops();
    EXPECT_EQ(opened_.size(), 11);
}

TEST_F(ResultActionsTest, DeleteDropsExactlyWhatReachedTheTrash)
{
    search_all();
    check("docs/sub/c.txt");
    check("docs2/d.txt");
    select({"docs", "e.txt"});
    // e.txt refuses to go; the folder goes with its rows.
    QStringList trashed;
    actions().set_prepare_trash([] { return QString(); });
    actions().set_trash_one([&](const QString& p) {
        if (p.endsWith(QStringLiteral("e.txt")))
            return 13;
        trashed << p;
        // Gone from its place, as the trash takes it.
        const bool moved = QFileInfo(p).isDir() ? QDir(p).removeRecursively() : QFile::remove(p);
        return moved ? 0 : 5;
    });
    const QStringList chosen = actions()._selected_paths();
    ASSERT_EQ(chosen.size(), 4);
    delete_selected();
    ASSERT_EQ(boxes_.size(), 2);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("确认删除"));
    EXPECT_EQ(boxes_[0].text, QStringLiteral("确定将 4 个项目放入回收站吗？"));
    EXPECT_EQ(boxes_[1].text, QStringLiteral("删除失败，错误码: 13（「e.txt」：没有权限）"));
    EXPECT_EQ(trashed.size(), 3);
    EXPECT_EQ(feature_->snapshot().checked_paths, 0);
    // docs, docs/a.txt, docs/b.txt, docs/sub, docs/sub/c.txt, docs2/d.txt
    EXPECT_EQ(status(), QStringLiteral("已删除 3 项，结果已更新（列表移除 6 行）"));
    // The restarted query comes from the index, which lost them too.
    ASSERT_TRUE(QTest::qWaitFor([this] { return settled(); }, 20000));
    EXPECT_EQ(row_of("docs/b.txt"), -1);
    EXPECT_EQ(row_of("docs/sub"), -1);
    EXPECT_NE(row_of("e.txt"), -1);
    EXPECT_NE(row_of("docs2"), -1);
}

// A move to the trash that waits on a slow disk holds neither the window
// nor the truth of the list: the delete returns at once, the row stays
// until the item is gone, and a search asked for meanwhile runs once the
// index has dropped the item.
TEST_F(ResultActionsTest, ADeleteOnASlowDiskLeavesTheWindowFreeAndTheNextSearchTrue)
{
    search_all();
    select({"e.txt"});
    std::promise<void> let_go;
    std::shared_future<void> released = let_go.get_future().share();
    std::atomic<bool> on_this_thread{false};
    actions().set_prepare_trash([] { return QString(); });
    // The disk answers once the test lets it go, after the delete returned;
    // a move run on this thread would never return before that, so it is
    // told by the thread and not waited for.
    actions().set_trash_one([released, &on_this_thread](const QString& p) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            on_this_thread = true;
        else
            released.wait_for(std::chrono::seconds(30));
        return QFile::remove(p) ? 0 : 5;
    });
    actions()._delete_selected();
    EXPECT_FALSE(on_this_thread.load()) << "the delete waited for the disk on this thread";
    if (!on_this_thread.load()) {
        EXPECT_NE(row_of("e.txt"), -1) << "the row went before the item";
        feature_->widgets().search_edit->setText(root_);
        feature_->widgets().search_timer->stop();
        feature_->start_file_search();
    }
    let_go.set_value();
    settle_file_ops();
    ASSERT_TRUE(QTest::qWaitFor([this] { return settled(); }, 20000)) << status().toStdString();
    EXPECT_FALSE(QFileInfo::exists(root_ + "/e.txt"));
    EXPECT_EQ(row_of("e.txt"), -1);
    EXPECT_NE(row_of("docs/a.txt"), -1);
    EXPECT_EQ(boxes_.size(), 1); // the question only
}

// Every action first looks whether the picked files are still there. On a
// disk that stalls, the look holds the action, never the window: the event
// loop turns meanwhile, and the actions follow in the order they were asked
// for once the disk answers.
TEST_F(ResultActionsTest, ALookAtAStalledDiskLeavesTheWindowFreeAndTheActionsFollowInOrder)
{
    search_all();
    select({"e.txt"});
    std::promise<void> let_go;
    std::shared_future<void> released = let_go.get_future().share();
    std::atomic<int> looks{0};
    actions().set_gone_from_disk([&looks, released](const QString&) {
        ++looks;
        released.wait_for(std::chrono::seconds(30));
        return false;
    });
    QApplication::clipboard()->clear();
    actions()._open_selected_file();
    actions()._clipboard_copy(false);
    bool loop_turned = false;
    QTimer::singleShot(0, [&loop_turned] { loop_turned = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return loop_turned && looks.load() == 1; }, 5000));
    EXPECT_TRUE(opened_.isEmpty()) << "opened before the disk answered";
    EXPECT_FALSE(status().startsWith(QStringLiteral("已复制")));
    let_go.set_value();
    settle_file_ops();
    EXPECT_EQ(looks.load(), 2);
    EXPECT_EQ(opened_, full({"e.txt"}));
    EXPECT_EQ(status(), QStringLiteral("已复制 1 个项目，可粘贴到资源管理器或文件管理工具"));
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(root_ + "/e.txt")});
    EXPECT_TRUE(boxes_.isEmpty());
}

// Home, data folder and working folder pointed at fresh places for one test.
class FreshHome {
public:
    FreshHome(const QString& home, const QString& data_home)
        : saved_home_(qgetenv("HOME")), saved_data_(qgetenv("XDG_DATA_HOME")), saved_cwd_(QDir::currentPath())
    {
        qputenv("HOME", home.toUtf8());
        if (data_home.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", data_home.toUtf8());
        QDir().mkpath(home + "/cwd");
        QDir::setCurrent(home + "/cwd");
    }
    ~FreshHome()
    {
        QDir::setCurrent(saved_cwd_);
        qputenv("HOME", saved_home_);
        if (saved_data_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", saved_data_);
    }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;

private:
    QByteArray saved_home_;
    QByteArray saved_data_;
    QString saved_cwd_;
};

TEST_F(ResultActionsTest, DeleteMakesTheHomeTrashOfAFreshHome)
{
    // A home with no ~/.local/share yet, on the tree's file system so that
    // the home trash is the one used.
    const QString home = tree_.path() + "/.home";
    FreshHome fresh(home, QString());
    search_all();
    select({"docs2"});
    answer_ = QMessageBox::No;
    delete_selected();
    EXPECT_TRUE(QFileInfo::exists(root_ + "/docs2"));
    answer_ = QMessageBox::Yes;
    delete_selected();
    EXPECT_FALSE(QFileInfo::exists(root_ + "/docs2"));
    const QString trash = home + "/.local/share/Trash";
    EXPECT_TRUE(QFileInfo(trash + "/files/docs2/d.txt").isFile());
    EXPECT_TRUE(QFileInfo(trash + "/info/docs2.trashinfo").isFile());
    EXPECT_EQ(QFileInfo(home + "/.local").permissions() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(trash).permissions() & 0x0077, 0);
    // Nothing went into the working folder instead.
    EXPECT_TRUE(QDir(home + "/cwd").isEmpty());
    EXPECT_EQ(row_of("docs2/d.txt"), -1);
}

// What a delete put into a trash stays out of the results, also once the
// index is built again: the home trash inside a search root, and the
// ".Trash-<uid>" a delete on a second disk fills (a second root stands for
// that disk; the move into its trash is made as the trash makes it there).
TEST_F(ResultActionsTest, WhatWasDeletedStaysOutOfTheNextSearchOnEveryDisk)
{
    QTemporaryDir disk2;
    const QString root2 = QDir(disk2.path()).absolutePath();
    {
        QFile f(root2 + "/d2.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hello");
    }
    SearchSettings settings;
    settings.root_dirs = {root_, root2};
    _save_search_settings(data_.path() + "/file_search_settings.json", settings);
    FreshHome fresh(tree_.path() + "/.home", QString()); // the home trash lies in the first root
    search_all();
    const QString own_trash = root2 + QStringLiteral("/.Trash-%1").arg(::getuid());
    actions().set_trash_one([&](const QString& p) {
        if (!p.startsWith(root2 + "/"))
            return move_to_trash(p);
        const QString name = p.mid(p.lastIndexOf('/') + 1);
        QDir().mkpath(own_trash + "/files");
        QDir().mkpath(own_trash + "/info");
        QFile info(own_trash + "/info/" + name + ".trashinfo");
        if (!info.open(QIODevice::WriteOnly))
            return EIO;
        info.write("[Trash Info]\nPath=" + QUrl::toPercentEncoding(p, "/") + "\nDeletionDate=2025-01-01T00:00:00\n");
        return QFile::rename(p, own_trash + "/files/" + name) ? 0 : EIO;
    });
    const auto row_at = [this](const QString& full) {
        for (int r = 0; r < table().rowCount(); ++r)
            if (table().item(r, 0)->data(Qt::UserRole).toString() == full)
                return r;
        return -1;
    };
    search(QStringLiteral(".txt"));
    const int d2 = row_at(root2 + "/d2.txt");
    const int e = row_at(root_ + "/e.txt");
    ASSERT_NE(d2, -1);
    ASSERT_NE(e, -1);
    table().clearSelection();
    for (const int r : {d2, e})
        table().selectionModel()->select(table().model()->index(r, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    test::ChangeReports reports(*feature_);
    delete_selected();
    ASSERT_TRUE(reports.await({root2 + "/d2.txt", root_ + "/e.txt"})) << reports.heard().toStdString();
    ASSERT_TRUE(settled()) << status().toStdString();
    ASSERT_TRUE(QFileInfo::exists(own_trash + "/files/d2.txt"));
    ASSERT_TRUE(QFileInfo::exists(tree_.path() + "/.home/.local/share/Trash/files/e.txt"));

    for (const bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "index built again" : "index kept");
        feature_->widgets().search_edit->setText(QStringLiteral("t"));
        feature_->widgets().search_timer->stop();
        feature_->start_file_search(rebuilt);
        ASSERT_TRUE(QTest::qWaitFor([this] { return settled(); }, 20000)) << status().toStdString();
        ASSERT_NE(row_at(root_ + "/docs/a.txt"), -1); // the search did find things
        for (int r = 0; r < table().rowCount(); ++r) {
            const QString full = table().item(r, 0)->data(Qt::UserRole).toString();
            EXPECT_FALSE(full.contains(QStringLiteral("/.Trash")) || full.contains(QStringLiteral("/share/Trash")))
                << full.toStdString();
        }
    }
}

TEST_F(ResultActionsTest, DeleteWithoutAPossibleTrashSaysSoAndKeepsFileAndRow)
{
    // The data folder would have to lie below a plain file.
    const QString home = tree_.path() + "/.home";
    QDir().mkpath(home);
    QFile blocker(home + "/plain");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FreshHome fresh(home, home + "/plain/share");
    search_all();
    select({"e.txt"});
    const int rows = table().rowCount();
    delete_selected();
    ASSERT_EQ(boxes_.size(), 2);
    EXPECT_EQ(boxes_[1].title, QStringLiteral("提示"));
    EXPECT_TRUE(boxes_[1].text.startsWith(QStringLiteral("无法建立回收站目录：") + home + "/plain（已有同名的文件）"))
        << boxes_[1].text.toStdString();
    EXPECT_TRUE(boxes_[1].text.endsWith(QStringLiteral("，文件未删除。")));
    EXPECT_TRUE(QFileInfo::exists(root_ + "/e.txt"));
    EXPECT_EQ(table().rowCount(), rows);
    EXPECT_NE(row_of("e.txt"), -1);
    EXPECT_TRUE(QDir(home + "/cwd").isEmpty());
}

// Every action on names that are not text, or too long for the kernel to
// take whole, reaches the real file by its bytes or says in Chinese why not;
// none shows a result that did not happen.
TEST_F(ResultActionsTest, EveryActionActsOnTheBytesOfAwkwardNamesOrSaysWhyNot)
{
    const QByteArray root = fs_encode(root_);
    const QList<test::AwkwardName> names = test::awkward_names();
    for (const test::AwkwardName& n : names)
        ASSERT_TRUE(test::make_raw_file(root, n.rel, "hello")) << n.label;
    FreshHome fresh(tree_.path() + "/.home", QString()); // the trash on the tree's disk
    std::vector<QString> handed_over;
    ShellOpenSteps steps;
    steps.desktop_services = [&](const QString& p) {
        handed_over.push_back(p);
        return true;
    };
    steps.has_launcher = [](const QString&) { return true; };
    steps.log_path = data_.path() + "/open_debug.log";
    // A name that is not text goes to gio, which records what it got.
    QTemporaryDir bin;
    const QString gio_args = bin.filePath("gio.args");
    {
        QFile gio(bin.filePath("gio"));
        ASSERT_TRUE(gio.open(QIODevice::WriteOnly));
        gio.write(("#!/bin/sh\nprintf '%s' \"$2\" > '" + gio_args + "'\n").toUtf8());
        gio.close();
        gio.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    steps.search_path = bin.path();
    set_shell_open_steps(steps);
    search_all();
    QStringList refusals;
    actions().set_shell_open([&](const QString& p) { refusals << _startfile_thread(_shell_normalise(p)); });

    for (const test::AwkwardName& n : names) {
        SCOPED_TRACE(n.label);
        const QString rel = fs_decode(n.rel.constData(), std::size_t(n.rel.size()));
        const QString path = root_ + "/" + rel;
        const QString name = rel.mid(rel.lastIndexOf('/') + 1);
        ASSERT_NE(cell(rel), nullptr);
        boxes_.clear();

        select({rel});
        EXPECT_TRUE(preview_shows(QStringLiteral("文件: ") + name + QLatin1Char('\n')));
        EXPECT_EQ(feature_->widgets().preview_view->toPlainText().section('\n', 0, 0), QStringLiteral("文件: ") + name);
        EXPECT_TRUE(feature_->widgets().preview_view->toPlainText().endsWith(QStringLiteral("预览:\nhello")));

        const QStringList props = ResultActions::_file_properties_text(path).split('\n');
        ASSERT_EQ(props.size(), 7) << props.join('\n').toStdString();
        EXPECT_EQ(props[0], QStringLiteral("名称: ") + name);
        EXPECT_EQ(props[3], QStringLiteral("大小: 5 B"));

        handed_over.clear();
        refusals.clear();
        QFile::remove(gio_args);
        actions()._open_selected_file();
        settle_file_ops();
        ASSERT_EQ(refusals.size(), 1);
        if (!path_reachable_as_text(path) && fs_encode(path).size() < PATH_MAX) {
            EXPECT_EQ(refusals[0], QString());
            EXPECT_TRUE(handed_over.empty());
            EXPECT_EQ(QByteArray::fromPercentEncoding(test::read_bytes(gio_args)), "file://" + root + "/" + n.rel);
        } else if (fs_encode(path).size() < PATH_MAX) {
            EXPECT_EQ(refusals[0], QString());
            ASSERT_EQ(handed_over.size(), 1u);
            EXPECT_TRUE(test::raw_exists(fs_encode(handed_over[0])));
        } else {
            EXPECT_TRUE(refusals[0].contains(QStringLiteral("超过系统上限"))) << refusals[0].toStdString();
            EXPECT_TRUE(handed_over.empty());
        }

        actions()._clipboard_copy(true);
        settle_file_ops();
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        const QList<QUrl> urls = copied->urls();
        ASSERT_EQ(urls.size(), 1);
        EXPECT_EQ(QByteArray::fromPercentEncoding(urls[0].toEncoded()), "file://" + root + "/" + n.rel);
        EXPECT_EQ(copied->data(QStringLiteral("text/plain")),
                  root + "/" + n.rel + "\r\n"); // the bytes, not the escapes

        std::optional<test::ChangeReports> reports(std::in_place, *feature_);
        rename_cell(cell(rel), n.rename_to);
        const QByteArray renamed = root + "/" + n.rel.left(n.rel.lastIndexOf('/') + 1) + fs_encode(n.rename_to);
        QString now = path;
        if (n.rename_fits) {
            EXPECT_TRUE(boxes_.isEmpty()) << boxes_.value(0).text.toStdString();
            EXPECT_TRUE(test::raw_exists(renamed));
            EXPECT_FALSE(test::raw_exists(root + "/" + n.rel));
            now = root_ + "/" + rel.left(rel.lastIndexOf('/') + 1) + n.rename_to;
            ASSERT_NE(row_of(now.mid(root_.size() + 1)), -1);
            EXPECT_EQ(cell(now.mid(root_.size() + 1))->text(), n.rename_to);
            ASSERT_TRUE(reports->await({path, now})) << reports->heard().toStdString();
        } else {
            ASSERT_EQ(boxes_.size(), 1);
            EXPECT_EQ(boxes_[0].title, QStringLiteral("重命名失败"));
            EXPECT_EQ(boxes_[0].text, QStringLiteral("名称过长（每段名称最多 255 字节）")); // the system's reason alone
            EXPECT_EQ(cell(rel)->text(), name);
            EXPECT_TRUE(test::raw_exists(root + "/" + n.rel));
            EXPECT_FALSE(test::raw_exists(renamed));
        }

        boxes_.clear();
        select({now.mid(root_.size() + 1)});
        reports.emplace(*feature_);
        delete_selected();
        ASSERT_EQ(boxes_.size(), 1) << boxes_.value(1).text.toStdString(); // the question only
        EXPECT_FALSE(test::raw_exists(fs_encode(now)));
        EXPECT_TRUE(status().startsWith(QStringLiteral("已删除 1 项"))) << status().toStdString();
        ASSERT_TRUE(reports->await({now})) << reports->heard().toStdString();
        ASSERT_TRUE(settled()) << status().toStdString();
    }
    // Each item is in the trash under a name that fits, its info naming its bytes.
    const QString trash = tree_.path() + "/.home/.local/share/Trash";
    const auto trashed = list_dir_in_name_order(trash + "/files");
    ASSERT_TRUE(trashed.has_value());
    EXPECT_EQ(trashed->size(), std::size_t(names.size()));
    QFile info(trash + "/info/" + QString(245, QLatin1Char('n')) + ".trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(info.readAll().contains("Path=" + root.toPercentEncoding("/") + "/" + QByteArray(251, 'n') + ".txt\n"));
    set_shell_open_steps({});
    // QTemporaryDir removes neither what lies past PATH_MAX nor names that
    // are not UTF-8; rm removes both.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), tree_.path()});
}

TEST_F(ResultActionsTest, CopyAndCutDifferOnlyInTheCopiedFilesWordAndTheCutMark)
{
    search_all();
    actions()._clipboard_copy(false);
    settle_file_ops();
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0].text, QStringLiteral("请先选择要复制的文件或文件夹。"));
    select({"docs/a.txt", "e.txt"});
    const QStringList paths = actions()._selected_paths();
    actions()._clipboard_copy(false);
    settle_file_ops();
    EXPECT_EQ(status(), QStringLiteral("已复制 2 个项目，可粘贴到资源管理器或文件管理工具"));
    const QMimeData* copy = QApplication::clipboard()->mimeData();
    ASSERT_NE(copy, nullptr);
    const QString text = copy->text();
    EXPECT_EQ(text, paths[0] + "\r\n" + paths[1] + "\r\n");
    EXPECT_EQ(copy->urls(), (QList<QUrl>{QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1])}));
    const QByteArray copied = copy->data(QStringLiteral("x-special/gnome-copied-files"));
    EXPECT_EQ(copied,
              "copy\n" + QUrl::fromLocalFile(paths[0]).toEncoded() + "\n" + QUrl::fromLocalFile(paths[1]).toEncoded());
    EXPECT_FALSE(copy->hasFormat(QStringLiteral("application/x-kde-cutselection")));

    actions()._clipboard_copy(true);
    settle_file_ops();
    EXPECT_EQ(status(), QStringLiteral("已剪切 2 个项目，可粘贴到资源管理器或文件管理工具"));
    const QMimeData* cut = QApplication::clipboard()->mimeData();
    EXPECT_EQ(cut->text(), text);
    EXPECT_EQ(cut->data(QStringLiteral("x-special/gnome-copied-files")), "cut" + copied.mid(4));
    EXPECT_EQ(cut->data(QStringLiteral("application/x-kde-cutselection")), "1");
    EXPECT_TRUE(QFileInfo::exists(paths[0])); // a cut moves nothing here
}

TEST_F(ResultActionsTest, PropertiesDescribeTheFirstPathOrSayWhyNot)
{
    write("docs/big.bin", QByteArray(1536, 'x'));
    search_all();
    actions()._show_file_properties();
    settle_file_ops();
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("属性"));
    EXPECT_EQ(boxes_[0].text, QStringLiteral("请先选择文件或文件夹"));

    boxes_.clear();
    select({"docs/big.bin"});
    actions()._show_file_properties();
    settle_file_ops();
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0].text, ResultActions::_file_properties_text(root_ + "/docs/big.bin"));

    const QStringList file = ResultActions::_file_properties_text(root_ + "/docs/big.bin").split('\n');
    ASSERT_EQ(file.size(), 7);
    EXPECT_EQ(file[0], QStringLiteral("名称: big.bin"));
    EXPECT_EQ(file[2], QStringLiteral("类型: 文件"));
    EXPECT_EQ(file[3], QStringLiteral("大小: 1.5 KB"));
    EXPECT_TRUE(file[4].startsWith(QStringLiteral("修改时间: 20")));
    const QStringList folder = ResultActions::_file_properties_text(root_ + "/docs").split('\n');
    EXPECT_EQ(folder[2], QStringLiteral("类型: 文件夹"));
    EXPECT_EQ(folder[3], QStringLiteral("大小: 0 B"));
    EXPECT_EQ(ResultActions::_file_properties_text(root_ + "/gone.txt"),
              QStringLiteral("无法读取属性: 文件或文件夹不存在"));
}

// Every button of the side bar that acts on files, pressed with nothing
// picked, asks for a pick in words; none does nothing.
TEST_F(ResultActionsTest, EveryActionWithNothingPickedAsksForAPick)
{
    search_all();
    QStringList trashed;
    actions().set_trash_one([&](const QString& p) {
        trashed << p;
        return 0;
    });
    const struct {
        const char* button;
        const char* title;
        const char* text;
    } cases[] = {
        {"打开文件", "提示", "请先选择要打开的文件或文件夹。"}, {"打开目录", "提示", "请先选择要定位的文件或文件夹。"},
        {"复制", "提示", "请先选择要复制的文件或文件夹。"},     {"剪切", "提示", "请先选择要剪切的文件或文件夹。"},
        {"删除", "提示", "请先选择要删除的文件或文件夹。"},     {"属性", "属性", "请先选择文件或文件夹"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        boxes_.clear();
        QPushButton* button = nullptr;
        for (QPushButton* b : feature_->widgets().tools_cmd_btns)
            if (b->text() == QString::fromUtf8(c.button))
                button = b;
        ASSERT_NE(button, nullptr);
        button->click();
        ASSERT_EQ(boxes_.size(), 1);
        EXPECT_EQ(boxes_[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(boxes_[0].text, QString::fromUtf8(c.text));
    }
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(revealed_.isEmpty());
    EXPECT_TRUE(trashed.isEmpty());
}

// A file gone from the disk since the search (deleted elsewhere, or its disk
// unmounted with its folder) is never handed on: each action says it is gone
// and goes on with the picked files that are still there.
TEST_F(ResultActionsTest, AnActionOnAFileNoLongerOnDiskSaysItIsGone)
{
    write("docs2/gone.txt", "x");
    search_all();
    QStringList trashed;
    actions().set_prepare_trash([] { return QString(); });
    actions().set_trash_one([&](const QString& p) {
        trashed << p;
        return EACCES; // nothing goes: the rows stay for the next case
    });
    const struct {
        void (ResultActions::*act)();
        const char* title;
        const char* gone_text;
    } cases[] = {
        {&ResultActions::_open_selected_file, "打开文件", "无法打开「%1」：该项目已不存在。"},
        {&ResultActions::_reveal_selected_file, "打开目录", "无法定位「%1」：该项目已不存在。"},
        {&ResultActions::_delete_selected, "删除", "无法删除「%1」：该项目已不存在。"},
    };
    // A file removed, and a file whose whole folder went as an unmounted disk's
    // does; the rows stay, as when the change was not seen.
    feature_->stage({.parked = true});
    QFile::remove(root_ + "/docs/a.txt");
    QDir(root_ + "/docs2").removeRecursively();
    for (const char* rel : {"docs/a.txt", "docs2/gone.txt"})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(rel) + " " + c.title);
            boxes_.clear();
            opened_.clear();
            revealed_.clear();
            trashed.clear();
            select({rel});
            (actions().*c.act)();
            settle_file_ops();
            ASSERT_EQ(boxes_.size(), 1);
            EXPECT_EQ(boxes_[0].title, QString::fromUtf8(c.title));
            EXPECT_EQ(boxes_[0].text, QString::fromUtf8(c.gone_text).arg(QFileInfo(QString::fromUtf8(rel)).fileName()));
            EXPECT_TRUE(opened_.isEmpty());
            EXPECT_TRUE(revealed_.isEmpty());
            EXPECT_TRUE(trashed.isEmpty());
        }
    // Copy puts nothing gone on the clipboard.
    QApplication::clipboard()->clear();
    boxes_.clear();
    select({"docs/a.txt"});
    actions()._clipboard_copy(false);
    settle_file_ops();
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("复制"));
    EXPECT_EQ(boxes_[0].text, QStringLiteral("无法复制「a.txt」：该项目已不存在。"));
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(!copied || copied->urls().isEmpty());

    // A batch acts on the files still there and names the ones gone.
    boxes_.clear();
    select({"docs/a.txt", "docs/b.txt", "docs2/gone.txt", "e.txt"});
    actions()._open_selected_file();
    settle_file_ops();
    EXPECT_EQ(opened_, full({"docs/b.txt", "e.txt"}));
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0].text, QStringLiteral("无法打开其中 2 个项目：它们已不存在。\n「a.txt」\n「gone.txt」"));
    boxes_.clear();
    delete_selected();
    ASSERT_EQ(boxes_.size(), 3); // gone, the question, the refusal
    EXPECT_EQ(boxes_[1].text, QStringLiteral("确定将 2 个项目放入回收站吗？"));
    EXPECT_EQ(trashed, full({"docs/b.txt", "e.txt"}));
}

TEST_F(ResultActionsTest, ARightClickSelectsTheRowUnderItAndTheMenuActsOnTheBatch)
{
    search_all();
    select({"docs/a.txt", "docs/b.txt"});
    QStringList offered;
    QString pick;
    actions().set_run_menu([&](QMenu* menu, const QPoint&) -> QAction* {
        offered.clear();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) {
                offered << a->text();
                if (a->text() == pick)
                    chosen = a;
            }
        return chosen;
    });
    table().resize(800, 600);
    const auto point_at = [&](const QString& rel) {
        return table().visualRect(table().model()->index(row_of(rel), 0)).center();
    };
    // Inside the selection: kept.
    pick = QStringLiteral("打开");
    actions()._fs_result_ctx_menu(point_at("docs/b.txt"));
    settle_file_ops();
    EXPECT_EQ(offered.mid(0, 2), (QStringList{QStringLiteral("打开"), QStringLiteral("打开所在目录并定位")}));
    opened_.sort();
    EXPECT_EQ(opened_, full({"docs/a.txt", "docs/b.txt"}));
    // Outside it: the clicked row alone.
    pick = QStringLiteral("打开所在目录并定位");
    actions()._fs_result_ctx_menu(point_at("e.txt"));
    settle_file_ops();
    EXPECT_EQ(revealed_, full({"e.txt"}));
    // Below the last row with nothing chosen: no menu.
    table().clearSelection();
    offered.clear();
    actions()._fs_result_ctx_menu(QPoint(5, 590));
    settle_file_ops();
    EXPECT_TRUE(offered.isEmpty());
}

} // namespace
} // namespace brindle
