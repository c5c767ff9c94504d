// The application event filter on events it does not handle (a mouse move
// and a paint of an ordinary widget, with the page routes in place) against
// a bare virtual QObject::eventFilter call; and the batch path list over
// 5,000 selected result rows against reading the same rows' paths from
// selectedItems alone.
#include "Calendar/app/app_event_filter.h"
#include "Calendar/filesearch/result_actions.h"
#include "Calendar/filesearch/result_actions_page.h"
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
