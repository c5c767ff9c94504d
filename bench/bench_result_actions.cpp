// The application event filter on events it does not handle (a mouse move
// and a paint of an ordinary widget, with the page routes in place) against
// a bare virtual QObject::eventFilter call; the batch path list over 5,000
// selected result rows against reading the same rows' paths from
// selectedItems alone; and 删除 → 确定 on the file-search page over a real
// index of 20,000 files with its change monitor running: each delete's time
// on the GUI thread, from the click to its return (the trash move, the
// index edit, the rows and the search that follows), its longest of 20 as
// `longest_ms`, against the trash moves of the same kind of files alone.
// The frame budget is 16 ms.
#include "Calendar/app/app_event_filter.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_actions.h"
#include "Calendar/filesearch/result_actions_page.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_settings.h"
#include "platform/freedesktop_trash.h"
#include "support/keyed_single_shots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QSet>
#include <QTableWidgetItem>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace brindle;

namespace {

struct FilterSetup {
    AppEventFilter filter_;
    QObject base_;
    QWidget widget_;
    QWidget grid_;
    FilterSetup()
    {
        filter_.set_routes({.fm_grid = [this]() -> QObject* { return &grid_; }, .fm_grid_resized = [] {}});
    }
};

void BM_EventFilterUnhandledEvents(benchmark::State& state)
{
    FilterSetup s;
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QPaintEvent paint(QRect(0, 0, 10, 10));
    QObject* target = &s.widget_;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.filter_.eventFilter(target, &move));
        benchmark::DoNotOptimize(s.filter_.eventFilter(target, &paint));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_EventFilterUnhandledEvents);

void BM_ReferenceBaseEventFilter(benchmark::State& state)
{
    FilterSetup s;
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QPaintEvent paint(QRect(0, 0, 10, 10));
    QObject* filter = &s.base_;
    QObject* target = &s.widget_;
    for (auto _ : state) {
        benchmark::DoNotOptimize(filter->eventFilter(target, &move));
        benchmark::DoNotOptimize(filter->eventFilter(target, &paint));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ReferenceBaseEventFilter);

// The page the actions act on: a bare result table and nothing more.
class TablePage final : public ResultActionsPage {
public:
    explicit TablePage(ResultTable* table) : table_(table) { }
    ResultTable* result_table() const override { return table_; }
    QWidget* page_window() const override { return nullptr; }
    void show_action_status(const QString&) override { }
    QSet<QString>& checked_paths() override { return checked_; }
    FileIndexStore* file_index() const override { return nullptr; }
    void row_renamed(const QString&, const QString&) override { }
    void refresh_preview() override { }
    void search_again() override { }
    // No index here: nothing to fail.
    QString index_edit_failed(const QStringList&, const std::exception_ptr&) override { return {}; }

private:
    ResultTable* table_;
    QSet<QString> checked_;
};

struct TableSetup {
    ResultTable table_;
    TablePage page_{&table_};
    std::unique_ptr<ResultActions> actions_;
    explicit TableSetup(int rows)
    {
        table_.setColumnCount(4);
        table_.setRowCount(rows);
        table_.setSelectionBehavior(QAbstractItemView::SelectRows);
        table_.setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (int r = 0; r < rows; ++r) {
            auto* name = new QTableWidgetItem(QStringLiteral("file_%1.txt").arg(r));
            name->setData(Qt::UserRole, QStringLiteral("/data/some/folder/file_%1.txt").arg(r));
            name->setCheckState(Qt::Unchecked);
            table_.setItem(r, 0, name);
            for (int c = 1; c < 4; ++c)
                table_.setItem(r, c, new QTableWidgetItem(QStringLiteral("x")));
        }
        table_.selectAll();
        actions_ = std::make_unique<ResultActions>(page_);
    }
};

void BM_SelectedPaths5000SelectedRows(benchmark::State& state)
{
    TableSetup s(5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.actions_->_selected_paths());
}
BENCHMARK(BM_SelectedPaths5000SelectedRows)->Unit(benchmark::kMicrosecond);

void BM_ReferenceSelectedItemsPaths5000(benchmark::State& state)
{
    TableSetup s(5000);
    for (auto _ : state) {
        QStringList out;
        for (const QTableWidgetItem* it : s.table_.selectedItems()) {
            const QString p = it->data(Qt::UserRole).toString();
            if (!p.isEmpty())
                out << p;
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ReferenceSelectedItemsPaths5000)->Unit(benchmark::kMicrosecond);

constexpr int kDeletes = 20;

// Folders of files, one in five named "pick_…".
bool make_tree(const QString& root)
{
    for (int d = 0; d < 20; ++d) {
        const QString dir = QStringLiteral("%1/d%2").arg(root).arg(d);
        if (!QDir().mkpath(dir))
            return false;
        for (int f = 0; f < 1000; ++f) {
            QFile file(QStringLiteral("%1/%2_%3.txt").arg(dir, f % 5 ? "other" : "pick").arg(f));
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
    }
    return true;
}

// Runs the event loop for `ms`, or until `done`.
template <typename Done> bool run_events(int ms, Done done)
{
    QDeadlineTimer until(ms);
    while (!done()) {
        if (until.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return true;
}

void run_events(int ms)
{
    run_events(ms, [] { return false; });
}

// A scratch data folder, tree and trash for one run.
struct Scratch {
    QTemporaryDir data;
    QTemporaryDir tree;
    QTemporaryDir home;
    Scratch()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        set_data_dir_override(data.path());
        set_dialog_answer_hook([](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            box.button(box.button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok)->click();
        });
    }
    ~Scratch()
    {
        set_dialog_answer_hook({});
        set_data_dir_override(QString());
    }
};

void BM_DeleteConfirmedOnTheSearchPage(benchmark::State& state)
{
    Scratch scratch;
    if (!make_tree(scratch.tree.path())) {
        state.SkipWithError("the tree could not be made");
        return;
    }
    SearchSettings settings;
    settings.root_dirs = {scratch.tree.path()};
    _save_search_settings(scratch.data.path() + "/file_search_settings.json", settings);
    test::KeyedSingleShots deferred;
    FileSearchHost host;
    host.defer = deferred.as_defer();
    host.page_shown = [] { return true; };
    host.mem_release_self = [] {};
    host.search_initialized = [] { return true; };
    host.settings_file = scratch.data.path() + "/file_search_settings.json";
    auto feature = std::make_unique<FileSearchFeature>(std::move(host));
    std::unique_ptr<QWidget> page(feature->_create_file_search_page());
    page->resize(900, 600);
    page->show();
    feature->widgets().search_edit->setText(QStringLiteral("pick"));
    feature->widgets().search_timer->stop();
    feature->start_file_search();
    const auto searched = [&] {
        return feature->widgets().search_status_label->text().startsWith(QStringLiteral("搜索完成"))
            && !feature->_filter_in_flight();
    };
    if (!run_events(120000, searched)) {
        state.SkipWithError("the search did not end");
        return;
    }
    run_events(2000); // the monitor's watches in place
    QPushButton* remove = nullptr;
    for (QPushButton* b : feature->widgets().tools_cmd_btns)
        if (b->text() == QStringLiteral("删除"))
            remove = b;
    ResultTable& table = *feature->widgets().file_result_table;
    double longest = 0;
    int row = 0;
    for (auto _ : state) {
        table.clearSelection();
        table.selectRow(row++ % std::max(1, table.rowCount()));
        QElapsedTimer clock;
        clock.start();
        remove->click();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds * 1000);
        run_events(600); // the monitor's report and the search after it
    }
    state.counters["longest_ms"] = longest;
    feature.reset();
    page.reset();
}
BENCHMARK(BM_DeleteConfirmedOnTheSearchPage)->Iterations(kDeletes)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReferenceTrashMovesAlone(benchmark::State& state)
{
    Scratch scratch;
    if (!make_tree(scratch.tree.path()) || !ensure_home_trash().isEmpty()) {
        state.SkipWithError("the tree or the trash could not be made");
        return;
    }
    double longest = 0;
    int n = 0;
    for (auto _ : state) {
        const QString path = QStringLiteral("%1/d%2/pick_%3.txt").arg(scratch.tree.path()).arg(n % 20).arg(n / 20 * 5);
        ++n;
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(move_to_trash(path));
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds * 1000);
        run_events(600);
    }
    state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_ReferenceTrashMovesAlone)->Iterations(kDeletes)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
