// The application event filter on events it does not handle (a mouse move
// and a paint of an ordinary widget, with the page routes in place) against
// a bare virtual QObject::eventFilter call; and the batch path list over
// 5,000 selected result rows against reading the same rows' paths from
// selectedItems alone.
#include "Calendar/app/app_event_filter.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_actions.h"
#include "Calendar/filesearch/result_table.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QSet>
#include <QTableWidgetItem>
#include <QWidget>
#include <benchmark/benchmark.h>

using namespace brindle;

namespace {

struct FilterSetup {
    AppEventFilter filter;
    QObject base;
    QWidget widget;
    QWidget grid;
    FilterSetup()
    {
        filter.routes.fm_grid = [this]() -> QObject* { return &grid; };
        filter.routes.fm_grid_resized = [] {};
    }
};

void BM_EventFilterUnhandledEvents(benchmark::State& state)
{
    FilterSetup s;
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QPaintEvent paint(QRect(0, 0, 10, 10));
    QObject* target = &s.widget;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.filter.eventFilter(target, &move));
        benchmark::DoNotOptimize(s.filter.eventFilter(target, &paint));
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
    QObject* filter = &s.base;
    QObject* target = &s.widget;
    for (auto _ : state) {
        benchmark::DoNotOptimize(filter->eventFilter(target, &move));
        benchmark::DoNotOptimize(filter->eventFilter(target, &paint));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ReferenceBaseEventFilter);

struct TableSetup {
    FileSearchFeature feature{FileSearchHost{}};
    ResultTable table;
    std::unique_ptr<ResultActions> actions;
    explicit TableSetup(int rows)
    {
        table.setColumnCount(4);
        table.setRowCount(rows);
        table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (int r = 0; r < rows; ++r) {
            auto* name = new QTableWidgetItem(QStringLiteral("file_%1.txt").arg(r));
            name->setData(Qt::UserRole, QStringLiteral("/data/some/folder/file_%1.txt").arg(r));
            name->setCheckState(Qt::Unchecked);
            table.setItem(r, 0, name);
            for (int c = 1; c < 4; ++c)
                table.setItem(r, c, new QTableWidgetItem(QStringLiteral("x")));
        }
        table.selectAll();
        feature.file_result_table = &table;
        actions = std::make_unique<ResultActions>(feature);
    }
    ~TableSetup() { feature.file_result_table = nullptr; }
};

void BM_SelectedPaths5000SelectedRows(benchmark::State& state)
{
    TableSetup s(5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.actions->_selected_paths());
}
BENCHMARK(BM_SelectedPaths5000SelectedRows)->Unit(benchmark::kMicrosecond);

void BM_ReferenceSelectedItemsPaths5000(benchmark::State& state)
{
    TableSetup s(5000);
    for (auto _ : state) {
        QStringList out;
        for (const QTableWidgetItem* it : s.table.selectedItems()) {
            const QString p = it->data(Qt::UserRole).toString();
            if (!p.isEmpty())
                out << p;
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ReferenceSelectedItemsPaths5000)->Unit(benchmark::kMicrosecond);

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
