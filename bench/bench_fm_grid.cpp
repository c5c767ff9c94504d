// The file-management grid. Scrolling 100,000 × 10 rows page by page in the
// grid view with its highlight delegate against a plain QTableView over the
// same model, without and with a whole-column selection (targets 1.5× and
// 2×); and a 200,000-cell fill commit (one batch, one notification)
// against the same writes made cell by cell, each notified (target ≥ 20×
// faster). The fill's model has a shown view and a dataChanged slot
// attached, as on the page. Both fills go into blank cells, as the fill
// handle's do; the batch gets its writes as the fill computes them, a
// fresh vector it consumes, and the timing includes dropping that vector.
// Prints the ratios at the end.
#include "file_extract/fm_grid_commands.h"
#include "file_extract/ui/fm_highlight_delegate.h"
#include "file_extract/ui/fm_table_view.h"
#include "seconds_reporter.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <cstdio>
#include <memory>

namespace {

using namespace brindle;

const QStringList kBenchColumns = {"路径/关键字", "文件名/新文件名", "文件夹", "查看文件", "文件内容"};

std::unique_ptr<FMTableModel> filled_model(int rows, int cols)
{
    auto model = std::make_unique<FMTableModel>(kBenchColumns);
    std::vector<QStringList> data;
    data.reserve(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 0; c < cols; ++c)
            row.append(QStringLiteral("/data/folder%1/file%2_%3.txt").arg(r % 97).arg(r).arg(c));
        data.push_back(std::move(row));
    }
    model->append_rows_raw(data);
    return model;
}

struct ScrollFixture {
    std::unique_ptr<FMTableModel> model_ = filled_model(100000, 10);
    FMTableView grid_;
    QTableView plain_;
    ScrollFixture()
    {
        grid_.setModel(model_.get());
        grid_.setItemDelegate(new FmRowColHighlightDelegate(&grid_, &grid_));
        plain_.setModel(model_.get());
        for (QTableView* v : {static_cast<QTableView*>(&grid_), &plain_}) {
            v->verticalHeader()->setDefaultSectionSize(20);
            v->resize(1200, 800);
            v->show();
        }
        QApplication::processEvents();
    }
    void select_column(bool on)
    {
        for (QTableView* v : {static_cast<QTableView*>(&grid_), &plain_}) {
            if (on)
                v->selectionModel()->select(QItemSelection(model_->index(0, 1), model_->index(99999, 1)),
                                            QItemSelectionModel::ClearAndSelect);
            else
                v->selectionModel()->clearSelection();
        }
    }
};

ScrollFixture& scroll_fixture()
{
    static ScrollFixture f;
    return f;
}

void scroll_pages(benchmark::State& state, QTableView& view, bool column_selected)
{
    ScrollFixture& f = scroll_fixture();
    f.select_column(column_selected);
    QScrollBar* bar = view.verticalScrollBar();
    int page = 0;
    for (auto _ : state) {
        bar->setValue((page * 37) % bar->maximum());
        view.viewport()->repaint();
        ++page;
    }
}

void BM_ScrollPlainView(benchmark::State& s)
{
    scroll_pages(s, scroll_fixture().plain_, false);
}
void BM_ScrollGridView(benchmark::State& s)
{
    scroll_pages(s, scroll_fixture().grid_, false);
}
void BM_ScrollPlainViewColumnSelected(benchmark::State& s)
{
    scroll_pages(s, scroll_fixture().plain_, true);
}
void BM_ScrollGridViewColumnSelected(benchmark::State& s)
{
    scroll_pages(s, scroll_fixture().grid_, true);
}

struct FillFixture {
    std::unique_ptr<FMTableModel> model_ = filled_model(200000, 3);
    FMTableView view_;
    std::vector<CellWrite> writes_;
    std::vector<CellWrite> blanks_;
    int notified_ = 0;
    FillFixture()
    {
        view_.setModel(model_.get());
        view_.resize(1200, 800);
        view_.show();
        QApplication::processEvents();
        // What the page's rename handler costs per notification: one read.
        QObject::connect(model_.get(), &QAbstractItemModel::dataChanged, &view_,
                         [this](const QModelIndex& top_left) { notified_ += top_left.column(); });
        for (int r = 0; r < 200000; ++r) {
            writes_.push_back({r, 2, QStringLiteral("filled %1").arg(r)});
            blanks_.push_back({r, 2, QString()});
        }
    }
    void blank_the_column() { model_->set_cells_batch(blanks_); }
};

FillFixture& fill_fixture()
{
    static FillFixture f;
    return f;
}

void BM_FillCommitBatch(benchmark::State& state)
{
    FillFixture& f = fill_fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.blank_the_column();
        std::vector<CellWrite> writes = f.writes_;
        state.ResumeTiming();
        fm_grid::commit_writes(*f.model_, std::move(writes));
    }
}

void BM_FillPerCellNotified(benchmark::State& state)
{
    FillFixture& f = fill_fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.blank_the_column();
        state.ResumeTiming();
        for (const CellWrite& w : f.writes_)
            f.model_->set_cell(w.row, w.col, w.text);
    }
}

BENCHMARK(BM_ScrollPlainView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollGridView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollPlainViewColumnSelected)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollGridViewColumnSelected)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillCommitBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillPerCellNotified)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    scroll_fixture();
    fill_fixture();
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& s = reporter.seconds_;
    auto ratio = [&s](const char* a, const char* b) {
        return s.count(a) && s.count(b) && s[b] > 0 ? s[a] / s[b] : 0.0;
    };
    std::printf("grid / plain scroll: %.2fx (target <= 1.5x)\n", ratio("BM_ScrollGridView", "BM_ScrollPlainView"));
    std::printf("grid / plain scroll, whole column selected: %.2fx (target <= 2x)\n",
                ratio("BM_ScrollGridViewColumnSelected", "BM_ScrollPlainViewColumnSelected"));
    std::printf("per-cell / batch fill of 200,000 cells: %.1fx faster (target >= 20x)\n",
                ratio("BM_FillPerCellNotified", "BM_FillCommitBatch"));
    benchmark::Shutdown();
    return 0;
}
