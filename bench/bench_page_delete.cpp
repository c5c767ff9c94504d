// 删除 → 确定 on the file-search page over a real index of 20,000 files with
// its change monitor running: each delete's time on the GUI thread, from
// the click to its return (the trash move, the index edit, the rows and
// the search that follows), its longest of 20 as `longest_ms`; against the
// trash moves of the same kind of files alone. The frame budget is 16 ms.
#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_actions.h"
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
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

using namespace brindle;

namespace {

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
