// The files the user picked are the ones every action takes, while a second
// root still being indexed streams rows in and the list re-sorts: a pass's
// own steps on the real page, and the real page with a real build of a
// second root, picked, waited on and acted on by mouse and buttons.
#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/filesearch/change_reports.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_actions.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_settings.h"
#include "Calendar/filesearch/search_status_texts.h"
#include "Calendar/filesearch/square_preview.h"
#include "platform/fs_name_codec.h"
#include "search/file_index_store.h"
#include "support/keyed_single_shots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cerrno>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <gtest/gtest.h>

#include "Calendar/filesearch/qstring_print.h"

namespace brindle {
namespace {

// What the screen shows of the list: its rows as they were when the list
// was last painted. A frozen list goes on showing them while its rows change.
class ScreenRows : public QObject {
public:
    explicit ScreenRows(ResultTable& table) : table_(table) { table.viewport()->installEventFilter(this); }
    // The file shown at viewport height y; empty for none.
    QString at(int y) const
    {
        for (const auto& [range, path] : rows_)
            if (y >= range.first && y < range.second)
                return path;
        return {};
    }
    // The middle of the n-th row shown.
    QPoint middle_of(int n) const
    {
        const auto& range = rows_.at(std::size_t(n)).first;
        return {table_.columnViewportPosition(1) + 5, (range.first + range.second) / 2};
    }
    std::size_t size() const { return rows_.size(); }
    // The middle of the name of `path`'s row as shown; none when not shown.
    std::optional<QPoint> name_of(const QString& path) const
    {
        for (const auto& [range, p] : rows_)
            if (p == path)
                return QPoint(table_.columnViewportPosition(0) + table_.columnWidth(0) / 2,
                              (range.first + range.second) / 2);
        return std::nullopt;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == table_.viewport()) {
            rows_.clear();
            for (int r = 0; r < table_.rowCount(); ++r) {
                const QRect cell = table_.visualRect(table_.model()->index(r, 0));
                if (cell.bottom() >= 0 && cell.top() < table_.viewport()->height())
                    rows_.push_back(
                        {{cell.top(), cell.bottom() + 1}, table_.item(r, 0)->data(Qt::UserRole).toString()});
            }
        }
        return false;
    }

private:
    ResultTable& table_;
    std::vector<std::pair<std::pair<int, int>, QString>> rows_;
};

class PickedRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data_.isValid() && first_.isValid() && second_.isValid());
        set_data_dir_override(data_.path());
        for (const char* n : {"pick_a.txt", "pick_c.txt", "pick_e.txt", "pick_g.txt", "pick_i.txt"})
            touch(first_.path() + "/" + n);
        set_dialog_answer_hook([this](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            questions_ << box.text();
            box.button(box.button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok)->click();
        });
    }
    void TearDown() override
    {
        set_dialog_answer_hook({});
        feature_.reset();
        page_.reset();
        set_data_dir_override(QString());
    }
    static void touch(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    void make_page(const QStringList& roots)
    {
        SearchSettings s;
        s.root_dirs = roots;
        _save_search_settings(data_.path() + "/file_search_settings.json", s);
        FileSearchHost host;
        host.defer = deferred_.as_defer();
        host.page_shown = [] { return true; };
        host.mem_release_self = [] {};
        host.search_initialized = [] { return true; };
        host.settings_file = data_.path() + "/file_search_settings.json";
        feature_ = std::make_unique<FileSearchFeature>(std::move(host));
        page_.reset(feature_->_create_file_search_page());
        page_->resize(900, 600);
        page_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
        actions().set_shell_open([this](const QString& p) { opened_ << p; });
        actions().set_trash_one([this](const QString& p) {
            trashed_ << p;
            return EACCES; // nothing really goes: the rows stay for the next try
        });
        actions().set_prepare_trash([] { return QString(); });
    }
    void search_settled(const QString& text)
    {
        feature_->widgets().search_edit->setText(text);
        feature_->widgets().search_timer->stop();
        feature_->start_file_search();
        ASSERT_TRUE(QTest::qWaitFor([this] { return settled(); }, 30000)) << status().toStdString();
    }
    bool settled() const { return test::page_settled(*feature_); }
    ResultActions& actions() { return *feature_->widgets().result_actions; }
    ResultTable& table() { return *feature_->widgets().file_result_table; }
    QString status() const { return feature_->widgets().search_status_label->text(); }
    QString path_at(int row) { return table().item(row, 0)->data(Qt::UserRole).toString(); }
    QPushButton* button(const QString& text)
    {
        for (QPushButton* b : feature_->widgets().tools_cmd_btns)
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // Opens, copies and trashes with the side bar's buttons; each must take
    // `picked` alone.
    void act_and_expect(const QString& picked)
    {
        opened_.clear();
        trashed_.clear();
        questions_.clear();
        QApplication::clipboard()->clear();
        // Pressed one after the other, as quick hands do: each takes the
        // pick as it stands when pressed, and acts once the disk is looked at.
        button(QStringLiteral("打开文件"))->click();
        button(QStringLiteral("复制"))->click();
        button(QStringLiteral("删除"))->click();
        ASSERT_TRUE(test::file_ops_done(*feature_));
        EXPECT_EQ(opened_, QStringList{picked}) << questions_.join(QStringLiteral(" | ")).toStdString();
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(copied);
        ASSERT_EQ(copied->urls().size(), 1);
        EXPECT_EQ(fs_path_of_local_url(copied->urls().front()), picked);
        EXPECT_EQ(trashed_, QStringList{picked});
        ASSERT_FALSE(questions_.isEmpty());
        EXPECT_EQ(questions_.front(), QStringLiteral("确定将 1 个项目放入回收站吗？\n") + picked);
    }
    // What a filter job does first: the pick is held, the picture frozen,
    // and the job's first batch empties the list.
    void begin_pass()
    {
        feature_->_fs_capture_selection();
        feature_->_fs_table_freeze();
        feature_->stage({.filter_reset_pending = true});
    }
    // Clicks the row as shown: a list whose painting is on has caught up
    // with its rows by the time a user clicks.
    void click_row(int row)
    {
        if (!table().updates_frozen())
            paint();
        const QRect cell = table().visualRect(table().model()->index(row, 1));
        QTest::mouseClick(table().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    std::optional<int> row_of_path(const QString& path)
    {
        for (int r = 0; r < table().rowCount(); ++r)
            if (path_at(r) == path)
                return r;
        return std::nullopt;
    }
    bool name_editor_open()
    {
        for (const QLineEdit* e : table().viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return true;
        return false;
    }
    // The list as it is now, on the screen.
    void paint() { table().viewport()->repaint(); }
    QString preview() const { return feature_->widgets().preview_view->toPlainText(); }
    // The preview, read off the GUI thread, comes to start with `head`.
    bool preview_shows(const QString& head) const
    {
        return QTest::qWaitFor([&] { return preview().startsWith(head); }, 10000);
    }
    FileResultBatch rows_of(const QDir& dir, const QStringList& names) const
    {
        FileResultBatch rows;
        for (const QString& n : names)
            rows.push_back({n, dir.path(), 1, 1.0, false, dir.path() + "/" + n});
        return rows;
    }
    // Opens the name editor of `path`'s row, as the screen shows it, with a
    // double click and types `text`; null when the row is not shown.
    QLineEdit* type_name(const ScreenRows& screen, const QString& path, const QString& text)
    {
        const std::optional<QPoint> at = screen.name_of(path);
        if (!at)
            return nullptr;
        // As the window system sends it: two presses, the second followed by the double click.
        QWidget* surface = table().viewport();
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, *at);
        QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, *at);
        QTest::mouseDClick(surface, Qt::LeftButton, Qt::NoModifier, *at);
        QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, *at);
        auto* editor = qobject_cast<QLineEdit*>(table().indexWidget(table().currentIndex().siblingAtColumn(0)));
        if (!editor || !name_editor_open())
            return nullptr;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        return editor;
    }

    QTemporaryDir data_;
    QTemporaryDir first_;
    QTemporaryDir second_;
    brindle::test::KeyedSingleShots deferred_;
    std::unique_ptr<QWidget> page_;
    std::unique_ptr<FileSearchFeature> feature_;
    QStringList opened_;
    QStringList trashed_;
    QStringList questions_;
};

// Rows of a second root come in through a pass of the page's own: the list
// is emptied, filled in the index's order and sorted at the end. Between
// those steps the picture stays frozen on the old rows.
TEST_F(PickedRows, APassOverTheListKeepsThePickedFileForEveryAction)
{
    make_page({first_.path()});
    search_settled(QStringLiteral("pick"));
    table().sortItems(0, Qt::AscendingOrder);
    paint();
    ASSERT_EQ(table().rowCount(), 5);
    click_row(4);
    const QString picked = path_at(4);
    ASSERT_EQ(QFileInfo(picked).fileName(), QStringLiteral("pick_i.txt"));
    act_and_expect(picked);

    // The pass begins: the list is emptied and the rows come back unsorted,
    // two of the second root's among them.
    FileResultBatch rows;
    for (const char* n : {"pick_i.txt", "pick_g.txt", "pick_e.txt", "pick_c.txt", "pick_a.txt"})
        rows.push_back({n, first_.path(), 1, 1.0, false, first_.path() + "/" + n});
    for (const char* n : {"pick_b.txt", "pick_d.txt"})
        rows.push_back({n, second_.path(), 1, 1.0, false, second_.path() + "/" + n});
    begin_pass();
    feature_->_on_filter_batch(rows, feature_->snapshot().active_filter_seq);
    ASSERT_EQ(table().rowCount(), 7);
    act_and_expect(picked);
    // A click on the frozen picture would land on a row the user cannot see.
    click_row(4);
    act_and_expect(picked);
    EXPECT_FALSE(table().updates_frozen()); // the click showed the rows as they are

    table().sortItems(0, Qt::AscendingOrder);
    feature_->_fs_table_thaw();
    ASSERT_EQ(QFileInfo(path_at(4)).fileName(), QStringLiteral("pick_e.txt"));
    act_and_expect(picked);
    EXPECT_EQ(table().selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table().currentRow(), 6);

    // A pick the pass no longer lists drops with its row.
    begin_pass();
    feature_->_on_filter_batch(FileResultBatch(rows.begin() + 1, rows.end()), feature_->snapshot().active_filter_seq);
    feature_->_fs_table_thaw();
    EXPECT_TRUE(table().picked_paths().isEmpty());
    EXPECT_TRUE(actions()._selected_paths().isEmpty());
}

// A pass cut short has only part of its rows in the list: by a query that
// waited behind its job, or by the same search started again. Its end is no
// end of the pick: the next pass shows the picked file selected again.
TEST_F(PickedRows, APassCutShortKeepsThePickForThePassThatFollows)
{
    make_page({first_.path()});
    const std::function<void()> cut_short[] = {
        // A second root end while the first one's job runs: the job stops
        // and the query waits for its end.
        [this] { feature_->_on_index_root_finished(first_.path(), 5, 0, 0.1); },
        [this] { search_settled(QStringLiteral("pick")); },
    };
    for (const std::function<void()>& cut : cut_short) {
        search_settled(QStringLiteral("pick"));
        table().sortItems(0, Qt::AscendingOrder);
        click_row(4);
        const QString picked = path_at(4);
        ASSERT_EQ(QFileInfo(picked).fileName(), QStringLiteral("pick_i.txt"));

        // A root's end starts a job; its first rows come in without the pick.
        feature_->_on_index_root_finished(first_.path(), 5, 0, 0.1);
        const qint64 job = feature_->snapshot().active_filter_seq;
        ASSERT_TRUE(feature_->_filter_in_flight());
        FileResultBatch part;
        for (const char* n : {"pick_a.txt", "pick_c.txt"})
            part.push_back({n, first_.path(), 1, 1.0, false, first_.path() + "/" + n});
        feature_->_on_filter_batch(part, job);
        ASSERT_EQ(table().rowCount(), 2);
        cut();
        ASSERT_TRUE(QTest::qWaitFor([&] { return feature_->snapshot().active_filter_seq > job && settled(); }, 30000))
            << status().toStdString();
        ASSERT_EQ(table().rowCount(), 5);
        EXPECT_EQ(table().picked_paths(), QStringList{picked});
        ASSERT_EQ(table().selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(path_at(table().selectionModel()->selectedRows().front().row()), picked);
        act_and_expect(picked);
    }
}

// A pass already running when a delete starts shows the rows it brings
// while the item waits on the disk: the list is never left with part of
// them, where an action would find nothing picked.
TEST_F(PickedRows, APassRunningWhenADeleteStartsShowsItsRowsMeanwhile)
{
    make_page({first_.path()});
    search_settled(QStringLiteral("pick"));
    table().sortItems(0, Qt::AscendingOrder);
    click_row(0);
    const QString picked = path_at(0);
    std::promise<void> let_go;
    std::shared_future<void> released = let_go.get_future().share();
    actions().set_trash_one([released](const QString&) {
        released.wait_for(std::chrono::seconds(30));
        return EACCES; // nothing really goes
    });
    begin_pass();
    feature_->_on_filter_batch(rows_of(first_.path(), {"pick_i.txt", "pick_g.txt"}),
                               feature_->snapshot().active_filter_seq);
    button(QStringLiteral("删除"))->click();
    ASSERT_FALSE(actions().file_ops_idle());
    feature_->_on_filter_batch(rows_of(first_.path(), {"pick_e.txt", "pick_c.txt", "pick_a.txt"}),
                               feature_->snapshot().active_filter_seq);
    EXPECT_EQ(table().rowCount(), 5);
    let_go.set_value();
    ASSERT_TRUE(test::file_ops_done(*feature_));
    ASSERT_FALSE(questions_.isEmpty());
    EXPECT_EQ(questions_.front(), QStringLiteral("确定将 1 个项目放入回收站吗？\n") + picked);
    EXPECT_TRUE(QFileInfo::exists(picked));
}

// The real page over two roots whose indexes are built at once: rows stream
// in from both and are sorted as they come. Twenty times a row is clicked
// when the rows shown are the rows there, the page goes on for a while, and
// the buttons act. Every match fits under the display limit, so no picked
// file can leave the list because later rows sort before it.
TEST_F(PickedRows, WhileASecondRootIsIndexedTheClickedFileIsTheOneActedOn)
{
    for (int d = 0; d < 40; ++d)
        for (int f = 0; f < 150; ++f)
            touch(QStringLiteral("%1/d%2/%3_%4.txt").arg(second_.path()).arg(d).arg(f % 10 ? "other" : "pick").arg(f));
    make_page({first_.path(), second_.path()});
    search_settled(QStringLiteral("pick"));
    QRandomGenerator random(20240611);
    int acted_while_indexing = 0;
    int let_go = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        SCOPED_TRACE(attempt);
        feature_->widgets().search_edit->setText(QStringLiteral("pick"));
        feature_->start_file_search(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return table().rowCount() > 0 && !table().updates_frozen(); }, 30000))
            << status().toStdString() << " rows " << table().rowCount() << " frozen " << table().updates_frozen();
        const int row = int(random.bounded(quint32(std::min(table().rowCount(), 12))));
        click_row(row);
        const QString picked = path_at(row);
        ASSERT_EQ(table().picked_paths(), QStringList{picked});
        QTest::qWait(int(random.bounded(40u)));
        // The search rebuilds both roots: a pass that ended meanwhile before
        // the rebuild listed the file again lets go of the pick, as a pass
        // that no longer lists a file does.
        if (table().picked_paths().isEmpty()) {
            EXPECT_FALSE(row_of_path(picked)) << "the pick went while its file is listed";
            ++let_go;
        } else {
            acted_while_indexing += feature_->build_thread() != nullptr ? 1 : 0;
            act_and_expect(picked);
        }
        // The actions' own lines replace the status: the work's end is waited for.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !feature_->_filter_in_flight() && !feature_->build_thread() && !table().updates_frozen(); },
            30000));
        // Let go of meanwhile, as above: the pass after the rebuild lists the
        // file again.
        if (table().picked_paths().isEmpty()) {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return row_of_path(picked).has_value() && !table().updates_frozen(); }, 30000))
                << "the rebuilt list lacks the file";
            const std::optional<int> again = row_of_path(picked);
            table().scrollTo(table().model()->index(*again, 0));
            click_row(*again);
            ASSERT_EQ(table().picked_paths(), QStringList{picked});
            ++let_go;
        }
        act_and_expect(picked);
    }
    RecordProperty("acted_while_indexing", acted_while_indexing);
    RecordProperty("picks_let_go", let_go);
}

// A press while a pass runs lands on the rows the screen still shows: the
// file shown under it is picked whether its row has moved, is not listed
// yet, or is where it was, and the pass's end selects it wherever it went.
TEST_F(PickedRows, APressDuringAPassPicksTheFileTheScreenShowsUnderIt)
{
    make_page({first_.path()});
    ScreenRows screen(table());
    search_settled(QStringLiteral("pick"));
    table().sortItems(0, Qt::AscendingOrder);
    paint();
    ASSERT_EQ(screen.size(), 5u);
    const QStringList sorted = {"pick_a.txt", "pick_c.txt", "pick_e.txt", "pick_g.txt", "pick_i.txt"};
    const QStringList reversed = {"pick_i.txt", "pick_g.txt", "pick_e.txt", "pick_c.txt", "pick_a.txt"};
    const struct {
        const char* label;
        QStringList listed_before_press; // the rows of the pass when the press comes
        int shown_row;
    } cases[] = {
        {"moved", reversed, 1},
        {"not listed yet", {}, 3},
        {"in place", sorted, 2},
        {"partly listed", {"pick_i.txt"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString shown = screen.at(screen.middle_of(c.shown_row).y());
        ASSERT_EQ(QFileInfo(shown).fileName(), sorted[c.shown_row]);
        begin_pass();
        feature_->_on_filter_batch(rows_of(first_.path(), c.listed_before_press),
                                   feature_->snapshot().active_filter_seq);
        QTest::mouseClick(table().viewport(), Qt::LeftButton, Qt::NoModifier, screen.middle_of(c.shown_row));
        EXPECT_EQ(table().picked_paths(), QStringList{shown});
        EXPECT_TRUE(preview_shows(QStringLiteral("文件: ") + sorted[c.shown_row])) << preview().toStdString();
        act_and_expect(shown);
        // The rest of the pass comes in, and it ends sorted.
        if (c.listed_before_press.size() < 5) {
            begin_pass();
            feature_->_on_filter_batch(rows_of(first_.path(), reversed), feature_->snapshot().active_filter_seq);
        }
        table().sortItems(0, Qt::AscendingOrder);
        feature_->_fs_table_thaw();
        const QModelIndexList selected = table().selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(path_at(selected.front().row()), shown);
        act_and_expect(shown);
        paint();
    }
    // A right press on a moved row opens the menu of the file shown there.
    QPoint offered_at;
    actions().set_run_menu([&](QMenu* menu, const QPoint& at) -> QAction* {
        offered_at = table().viewport()->mapFromGlobal(at);
        return menu->actions().front(); // "打开"
    });
    const QString shown = screen.at(screen.middle_of(3).y());
    begin_pass();
    feature_->_on_filter_batch(rows_of(first_.path(), reversed), feature_->snapshot().active_filter_seq);
    opened_.clear();
    QTest::mousePress(table().viewport(), Qt::RightButton, Qt::NoModifier, screen.middle_of(3));
    QContextMenuEvent menu_event(QContextMenuEvent::Mouse, screen.middle_of(3),
                                 table().viewport()->mapToGlobal(screen.middle_of(3)));
    QApplication::sendEvent(table().viewport(), &menu_event);
    QTest::mouseRelease(table().viewport(), Qt::RightButton, Qt::NoModifier, screen.middle_of(3));
    ASSERT_TRUE(test::file_ops_done(*feature_));
    EXPECT_EQ(opened_, QStringList{shown});
    paint();
    EXPECT_EQ(screen.at(offered_at.y()), shown); // the menu opens at the row it acts on
}

// The preview shows the picked file, and "未选择文件" once nothing is picked:
// a pass that no longer lists the file, or a new query.
TEST_F(PickedRows, ThePreviewFollowsThePickThroughPassesAndQueries)
{
    make_page({first_.path()});
    search_settled(QStringLiteral("pick"));
    table().sortItems(0, Qt::AscendingOrder);
    click_row(1);
    ASSERT_TRUE(preview_shows(QStringLiteral("文件: pick_c.txt"))) << preview().toStdString();
    // A pass that lists it keeps it.
    begin_pass();
    feature_->_on_filter_batch(rows_of(first_.path(), {"pick_g.txt", "pick_c.txt"}),
                               feature_->snapshot().active_filter_seq);
    feature_->_fs_table_thaw();
    EXPECT_TRUE(preview_shows(QStringLiteral("文件: pick_c.txt"))) << preview().toStdString();
    // One that does not drops it.
    begin_pass();
    feature_->_on_filter_batch(rows_of(first_.path(), {"pick_g.txt"}), feature_->snapshot().active_filter_seq);
    feature_->_fs_table_thaw();
    EXPECT_TRUE(table().picked_paths().isEmpty());
    EXPECT_EQ(preview(), QStringLiteral("未选择文件"));
    // A new query drops the pick at once.
    search_settled(QStringLiteral("pick"));
    click_row(0);
    ASSERT_FALSE(table().picked_paths().isEmpty());
    ASSERT_TRUE(preview_shows(QStringLiteral("文件: pick_a.txt"))) << preview().toStdString();
    search_settled(QStringLiteral("pick_"));
    EXPECT_TRUE(table().picked_paths().isEmpty());
    EXPECT_EQ(preview(), QStringLiteral("未选择文件"));
}

// A name being typed while passes run over the list stays in its editor;
// the typed text renames the file it was opened for when committed, or when
// a new query takes the rows away, and a refused name is told.
TEST_F(PickedRows, ANameBeingTypedSurvivesPassesAndReachesItsFile)
{
    make_page({first_.path()});
    ScreenRows screen(table());
    const QString c_path = first_.path() + "/pick_c.txt";
    const struct {
        const char* label;
        const char* typed;
        bool new_query; // else committed with Return after the passes
        const char* renamed;
        const char* box;
    } cases[] = {
        {"committed after passes", "pick_c2.txt", false, "pick_c2.txt", nullptr},
        {"a new query takes the rows", "pick_c3.txt", true, "pick_c3.txt", nullptr},
        {"a separator is refused", "../pick_c4.txt", true, nullptr,
         "名称不能为空，不能是 . 或 ..，也不能含有 / 或 \\。"},
    };
    QString current = c_path;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        questions_.clear();
        search_settled(QStringLiteral("pick"));
        table().sortItems(0, Qt::AscendingOrder);
        paint();
        QLineEdit* editor = type_name(screen, current, QString::fromUtf8(c.typed));
        ASSERT_NE(editor, nullptr);
        const QPointer<QLineEdit> alive(editor);
        // Passes run: a root's end, then a refresh; their jobs end meanwhile.
        feature_->_on_index_root_finished(first_.path(), 5, 0, 0.1);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !feature_->_filter_in_flight(); }, 30000));
        QTest::qWait(50);
        ASSERT_TRUE(alive);
        EXPECT_TRUE(name_editor_open());
        EXPECT_EQ(alive->text(), QString::fromUtf8(c.typed));
        test::ChangeReports reports(*feature_);
        if (c.new_query) {
            feature_->widgets().search_edit->setText(QStringLiteral("pick_"));
            feature_->start_file_search();
        } else {
            QTest::keyClick(alive, Qt::Key_Return); // commits through the event loop
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return !name_editor_open(); }, 5000));
        ASSERT_TRUE(test::file_ops_done(*feature_));
        ASSERT_TRUE(QTest::qWaitFor([this] { return settled(); }, 30000)) << status().toStdString();
        EXPECT_FALSE(name_editor_open());
        if (c.renamed) {
            const QString now = first_.path() + "/" + QString::fromUtf8(c.renamed);
            EXPECT_TRUE(QFileInfo::exists(now));
            EXPECT_FALSE(QFileInfo::exists(current));
            ASSERT_TRUE(reports.await({current, now})) << reports.heard().toStdString();
            current = now;
        } else {
            EXPECT_TRUE(QFileInfo::exists(current));
            ASSERT_EQ(questions_.size(), 1);
            EXPECT_EQ(questions_.front(), QString::fromUtf8(c.box));
        }
        // The list shows what the disk holds.
        QStringList names;
        for (int r = 0; r < table().rowCount(); ++r)
            names << QFileInfo(path_at(r)).fileName();
        EXPECT_TRUE(names.contains(QFileInfo(current).fileName())) << names.join(' ').toStdString();
    }
}

// The edit key pressed, or a double click made, on a file a pass has not
// listed again yet (its row went with the pass's first rows) opens that
// file's editor once the pass lists it, with the keys typed meanwhile; a
// pass that no longer lists it says the typed name was not used. A double
// click beside the name opens the file at once.
TEST_F(PickedRows, AnEditKeyOrDoubleClickOnAFileNotListedYetReachesThatFile)
{
    make_page({first_.path()});
    ScreenRows screen(table());
    const QStringList all = {"pick_i.txt", "pick_g.txt", "pick_e.txt", "pick_c.txt", "pick_a.txt"};
    const struct {
        const char* label;
        QStringList listed_at_end;
        bool renamed;
    } cases[] = {
        {"no longer listed", {"pick_a.txt", "pick_c.txt"}, false},
        {"listed again", all, true},
    };
    enum class Gesture { EditKey, DoubleClickOnName, DoubleClickBeside };
    const struct {
        const char* label;
        Gesture gesture;
        int row; // each renames a file of its own
    } gestures[] = {
        {"edit key", Gesture::EditKey, 2},
        {"double click on the name", Gesture::DoubleClickOnName, 3},
        {"double click beside the name", Gesture::DoubleClickBeside, 1},
    };
    QWidget* surface = table().viewport();
    for (const auto& g : gestures)
        for (const auto& c : cases) {
            SCOPED_TRACE(g.label);
            SCOPED_TRACE(c.label);
            search_settled(QStringLiteral("pick"));
            table().sortItems(0, Qt::AscendingOrder);
            paint();
            const QString shown = screen.at(screen.middle_of(g.row).y());
            const QString name = QFileInfo(shown).fileName();
            ASSERT_EQ(name, all[4 - g.row]);
            const std::optional<QPoint> name_at = screen.name_of(shown);
            ASSERT_TRUE(name_at);
            const QPoint at = g.gesture == Gesture::DoubleClickOnName ? *name_at : screen.middle_of(g.row);
            begin_pass();
            feature_->_on_filter_batch(rows_of(first_.path(), {}), feature_->snapshot().active_filter_seq);
            opened_.clear();
            QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, at);
            ASSERT_EQ(table().picked_paths(), QStringList{shown});
            if (g.gesture == Gesture::EditKey) {
                QTest::keyClick(&table(), Qt::Key_F2);
            } else {
                // As the window system sends it: the second press comes as the double click.
                QTest::mouseDClick(surface, Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, at);
            }
            if (g.gesture == Gesture::DoubleClickBeside) {
                ASSERT_TRUE(test::file_ops_done(*feature_));
                EXPECT_EQ(opened_, QStringList{shown});
                feature_->_fs_table_thaw();
                continue;
            }
            const QString stem = QFileInfo(shown).completeBaseName() + QStringLiteral("2");
            test::ChangeReports reports(*feature_);
            QTest::keyClicks(&table(), stem);
            QTest::keyClick(&table(), Qt::Key_Return);
            EXPECT_TRUE(QFileInfo::exists(shown));
            feature_->_on_filter_batch(rows_of(first_.path(), c.listed_at_end), feature_->snapshot().active_filter_seq);
            feature_->_fs_table_thaw();
            // The editor commits through the event loop; the rename then
            // runs off this thread.
            ASSERT_TRUE(QTest::qWaitFor([this] { return !name_editor_open(); }, 10000));
            ASSERT_TRUE(test::file_ops_done(*feature_));
            EXPECT_EQ(QFileInfo::exists(first_.path() + "/" + stem + ".txt"), c.renamed);
            EXPECT_EQ(QFileInfo::exists(shown), !c.renamed);
            if (!c.renamed) {
                EXPECT_EQ(status(), QStringLiteral("「%1」已不在列表中，输入的新名称未用于重命名。").arg(name));
                continue;
            }
            EXPECT_EQ(status(), QStringLiteral("已重命名：%1.txt").arg(stem));
            ASSERT_TRUE(reports.await({shown, first_.path() + "/" + stem + ".txt"})) << reports.heard().toStdString();
        }
}

// A pass that lists the rows anew between the press of a double click and
// its second press (whether its picture is still frozen or not) leaves the
// double click to the file pressed: its name editor opens and what is
// typed renames it.
TEST_F(PickedRows, ADoubleClickAcrossAPassEditsTheFilePressed)
{
    make_page({first_.path()});
    ScreenRows screen(table());
    const QStringList all = {"pick_i.txt", "pick_g.txt", "pick_e.txt", "pick_c.txt", "pick_a.txt"};
    const struct {
        const char* label;
        bool pass_ended;
        int row;
    } cases[] = {
        {"the pass ended", true, 2},
        {"the pass still runs", false, 3},
    };
    QWidget* surface = table().viewport();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        search_settled(QStringLiteral("pick"));
        table().sortItems(0, Qt::AscendingOrder);
        paint();
        const QString shown = screen.at(screen.middle_of(c.row).y());
        ASSERT_EQ(QFileInfo(shown).fileName(), all[4 - c.row]);
        const std::optional<QPoint> at = screen.name_of(shown);
        ASSERT_TRUE(at);
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, *at);
        ASSERT_EQ(table().picked_paths(), QStringList{shown});
        begin_pass();
        feature_->_on_filter_batch(rows_of(first_.path(), all), feature_->snapshot().active_filter_seq);
        table().sortItems(0, Qt::AscendingOrder);
        if (c.pass_ended) {
            feature_->_fs_table_thaw();
            paint();
        }
        QTest::mouseDClick(surface, Qt::LeftButton, Qt::NoModifier, *at);
        QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, *at);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : surface->findChildren<QLineEdit*>())
            editor = e->isVisible() ? e : editor;
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QFileInfo(shown).fileName());
        const QString stem = QFileInfo(shown).completeBaseName() + QStringLiteral("2");
        const QString renamed = first_.path() + "/" + stem + ".txt";
        test::ChangeReports reports(*feature_);
        QTest::keyClicks(editor, stem);
        QTest::keyClick(editor, Qt::Key_Return); // commits through the event loop
        ASSERT_TRUE(QTest::qWaitFor([this] { return !name_editor_open(); }, 5000));
        ASSERT_TRUE(test::file_ops_done(*feature_));
        feature_->_fs_table_thaw();
        EXPECT_TRUE(QFileInfo::exists(renamed));
        EXPECT_FALSE(QFileInfo::exists(shown));
        ASSERT_TRUE(reports.await({shown, renamed})) << reports.heard().toStdString();
    }
}

// The real page while a second root is indexed: a click at any moment,
// whether a pass runs or not, picks the file the screen shows under it, the
// buttons act on it, and a name typed meanwhile renames that file.
TEST_F(PickedRows, ClicksAndTypingWhileASecondRootIsIndexedReachTheFileShown)
{
    for (int d = 0; d < 40; ++d)
        for (int f = 0; f < 150; ++f)
            touch(QStringLiteral("%1/d%2/%3_%4.txt").arg(second_.path()).arg(d).arg(f % 10 ? "other" : "pick").arg(f));
    make_page({first_.path(), second_.path()});
    ScreenRows screen(table());
    search_settled(QStringLiteral("pick"));
    QRandomGenerator random(20240612);
    int off_screen = 0;
    int typed = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        SCOPED_TRACE(attempt);
        paint();
        ASSERT_GT(screen.size(), 0u) << table().rowCount() << " " << table().updates_frozen() << " "
                                     << table().isVisible();
        feature_->widgets().search_edit->setText(QStringLiteral("pick"));
        feature_->start_file_search(true);
        // The first click comes at once, on the rows the last pass left.
        for (int click = 0; click < 2 && screen.size() > 0; ++click) {
            const QPoint at = screen.middle_of(int(random.bounded(quint32(std::min<std::size_t>(screen.size(), 12)))));
            const QString shown = screen.at(at.y());
            // The rows under the pointer differ from the screen: frozen, or changed since the last paint.
            const QTableWidgetItem* under = table().itemAt(at);
            off_screen += !under || table().item(under->row(), 0)->data(Qt::UserRole).toString() != shown ? 1 : 0;
            QTest::mouseClick(table().viewport(), Qt::LeftButton, Qt::NoModifier, at);
            ASSERT_EQ(table().picked_paths(), QStringList{shown});
            act_and_expect(shown);
            QTest::qWait(int(random.bounded(60u)));
        }
        if (attempt % 4 == 0) {
            // A name typed while the build goes on.
            const QString picked = table().picked_paths().value(0);
            const QString name = QStringLiteral("pick_typed_%1.txt").arg(attempt);
            // Once the list shows it again.
            (void)QTest::qWaitFor([&] { return screen.name_of(picked).has_value(); }, 10000);
            const bool building = feature_->build_thread() != nullptr;
            QLineEdit* editor = type_name(screen, picked, name);
            if (editor) {
                ++typed;
                QTest::qWait(int(random.bounded(200u)));
                ASSERT_TRUE(name_editor_open()) << building;
                QTest::keyClick(editor, Qt::Key_Return); // commits through the event loop
                ASSERT_TRUE(QTest::qWaitFor([this] { return !name_editor_open(); }, 5000));
                ASSERT_TRUE(test::file_ops_done(*feature_));
                EXPECT_TRUE(QFileInfo::exists(QFileInfo(picked).path() + "/" + name));
                EXPECT_FALSE(QFileInfo::exists(picked));
            }
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !feature_->_filter_in_flight() && !feature_->build_thread() && !table().updates_frozen(); },
            30000));
    }
    EXPECT_GT(off_screen, 0);
    EXPECT_GT(typed, 0);
    RecordProperty("names_typed", typed);
    RecordProperty("clicks_where_the_rows_had_moved", off_screen);
}

// A build that ends while a name is typed in the list says so at once: the
// line no longer reads as building while the rows wait for the editor, and
// the query's own line follows once the name is in.
TEST_F(PickedRows, ABuildsEndReachesTheStatusLineWhileANameIsTyped)
{
    touch(second_.path() + "/other.txt");
    make_page({first_.path(), second_.path()});
    ScreenRows screen(table());
    search_settled(QStringLiteral("pick"));
    // The second root's finishing waits until a name is being typed; the
    // roots finish one after the other, each with the same steps.
    std::mutex m;
    std::condition_variable cv;
    QStringList steps;
    bool held = false;
    bool go_on = false;
    FileIndexStore::set_finishing_step_hook([&](const char* step) {
        std::unique_lock lock(m);
        if (held || !steps.contains(QLatin1String(step))) {
            steps.append(QLatin1String(step));
            return;
        }
        held = true;
        cv.wait_for(lock, std::chrono::seconds(30), [&] { return go_on; });
    });
    const auto release = [&] {
        {
            std::lock_guard lock(m);
            go_on = true;
        }
        cv.notify_all();
    };
    feature_->start_file_search(true);
    const QString picked = first_.path() + "/pick_c.txt";
    const bool shown = QTest::qWaitFor(
        [&] {
            std::lock_guard lock(m);
            return held && screen.name_of(picked).has_value() && !table().updates_frozen();
        },
        30000);
    QLineEdit* editor = shown ? type_name(screen, picked, QStringLiteral("pick_c2.txt")) : nullptr;
    release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !feature_->build_thread(); }, 30000));
    FileIndexStore::set_finishing_step_hook({});
    ASSERT_NE(editor, nullptr);
    QTest::qWait(50);
    ASSERT_TRUE(name_editor_open());
    EXPECT_EQ(status(), _held_for_edit_status_text(table().rowCount()));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([this] { return settled(); }, 30000)) << status().toStdString();
    EXPECT_TRUE(status().startsWith(QStringLiteral("搜索完成，共 5 条结果（索引构建耗时 "))) << status().toStdString();
}

// A new query whose root is being indexed again shows no rows yet: a live
// change then counts the rows it shows, not the last listing's, and says
// the root is still being indexed.
TEST_F(PickedRows, ALiveUpdateCountsTheRowsShownAndSaysARootIsStillIndexed)
{
    make_page({first_.path()});
    search_settled(QStringLiteral("pick"));
    ASSERT_EQ(table().rowCount(), 5);
    feature_->widgets().search_edit->setText(QStringLiteral("pick"));
    feature_->start_file_search(true);
    ASSERT_EQ(table().rowCount(), 0);
    const QString added = first_.path() + "/pick_new.txt";
    touch(added);
    feature_->stage({.pending_usn = UsnChangeBatch{{"add", added, std::nullopt, false, 1, 1.0}}});
    feature_->_fs_apply_usn_partial();
    ASSERT_EQ(table().rowCount(), 1);
    EXPECT_EQ(status(), QStringLiteral("已实时更新索引（共 1 条结果）") + _still_indexing_note({first_.path()}));
}

TEST(StillIndexingNote, NamesTheRootsStillBeingIndexed)
{
    EXPECT_EQ(_still_indexing_note({}), QString());
    EXPECT_EQ(_still_indexing_note({QStringLiteral("/mnt/d")}),
              QStringLiteral("（「/mnt/d」 仍在建立索引，其中的结果会陆续补上）"));
    EXPECT_EQ(_still_indexing_note({QStringLiteral("/a"), QStringLiteral("/b")}),
              QStringLiteral("（「/a」、「/b」 仍在建立索引，其中的结果会陆续补上）"));
}

} // namespace
} // namespace brindle
