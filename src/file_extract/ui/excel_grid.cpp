#include "file_extract/ui/excel_grid.h"

#include "Calendar/core/crash_log.h"
#include "file_extract/fm_fill_sequence.h"
#include "file_extract/sheet_text.h"
#include "file_extract/ui/excel_grid_editor_delegate.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <cmath>
#include <stdexcept>

namespace brindle {

namespace {

// Blocks the grid's signals for a scope and always unblocks them after.
class ExcelGridSignalBlock {
public:
    explicit ExcelGridSignalBlock(QObject* target) : target_(target) { target_->blockSignals(true); }
    ~ExcelGridSignalBlock() { target_->blockSignals(false); }
    ExcelGridSignalBlock(const ExcelGridSignalBlock&) = delete;
    ExcelGridSignalBlock& operator=(const ExcelGridSignalBlock&) = delete;

private:
    QObject* target_;
};

bool excel_grid_is_formula(const QTableWidgetItem* item)
{
    return item && item->text().startsWith(u'=');
}

// A row after rows were inserted (count > 0) or removed (count < 0) at
// `first`; none for a removed row.
std::optional<int> excel_grid_shifted_row(int row, int first, int count)
{
    if (row < first)
        return row;
    if (count < 0 && row < first - count)
        return std::nullopt;
    return row + count;
}

} // namespace

// Opens the budget of a command unless one is open already (each write of
// fill down reaches on_cell_changed inside the fill), and gives the cells
// that the last command did not reach their formulas back.
class ExcelGrid::PassScope {
public:
    explicit PassScope(ExcelGrid& grid) : grid_(grid), outer_(!grid.pass_budget_)
    {
        if (!outer_)
            return;
        grid_.pass_budget_.emplace(grid_.pass_units_, grid_.pass_time_);
        grid_.evaluator_.set_pass_budget(&*grid_.pass_budget_);
        grid_.restore_deferred_formulas();
    }
    ~PassScope()
    {
        if (!outer_)
            return;
        grid_.evaluator_.set_pass_budget(nullptr);
        grid_.pass_budget_.reset();
    }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    ExcelGrid& grid_;
    const bool outer_;
};

bool ExcelGrid::Cells::cell_text(int row, int col, QString& out) const
{
    const QTableWidgetItem* it = grid_.item(row, col);
    if (!it)
        return false;
    out = it->text();
    return true;
}

ExcelGrid::ExcelGrid(int rows, int cols, QWidget* parent) : QTableWidget(rows, cols, parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setAlternatingRowColors(true);
    QTableWidget::setItemDelegate(new ExcelGridEditorDelegate(this));
    connect(this, &QTableWidget::cellChanged, this, &ExcelGrid::on_cell_changed);
    QAbstractItemModel* m = model();
    connect(m, &QAbstractItemModel::dataChanged, this, &ExcelGrid::track_formulas);
    connect(m, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { shift_formula_rows(first, last - first + 1); });
    connect(m, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { shift_formula_rows(first, -(last - first + 1)); });
    connect(m, &QAbstractItemModel::columnsInserted, this, &ExcelGrid::rebuild_formula_index);
    connect(m, &QAbstractItemModel::columnsRemoved, this, &ExcelGrid::rebuild_formula_index);
    connect(m, &QAbstractItemModel::modelReset, this, &ExcelGrid::rebuild_formula_index);
    connect(m, &QAbstractItemModel::layoutChanged, this, &ExcelGrid::rebuild_formula_index);
}

// The base class deletes the model after this class's members are gone, and
// the model's last reset would reach the index through these connections;
// the same holds for the delegate closing an editor while the grid hides.
ExcelGrid::~ExcelGrid()
{
    disconnect(model(), nullptr, this, nullptr);
    disconnect(this, &QTableWidget::cellChanged, this, &ExcelGrid::on_cell_changed);
    disconnect(editor_closed_); // hiding the grid closes an open editor
}

// --- formula index -------------------------------------------------------

void ExcelGrid::track_formulas(const QModelIndex& top_left, const QModelIndex& bottom_right)
{
    if (results_indexed_)
        return; // a pass's own results: it updated the index as it wrote them
    for (int r = top_left.row(); r <= bottom_right.row(); ++r) {
        for (int c = top_left.column(); c <= bottom_right.column(); ++c) {
            if (excel_grid_is_formula(item(r, c)))
                formula_cells_.insert({r, c});
            else
                formula_cells_.erase({r, c});
            forget_overwritten_deferral(r, c);
        }
    }
}

// A write over a cell that shows the bound's text in place of its formula
// replaces the formula; writing the text itself (as the pass does) does not.
void ExcelGrid::forget_overwritten_deferral(int row, int col)
{
    const auto deferred = deferred_formulas_.find({row, col});
    if (deferred != deferred_formulas_.end() && cell_text(row, col) != SheetFormulaEvaluator::bound_fault_text())
        deferred_formulas_.erase(deferred);
}

void ExcelGrid::restore_deferred_formulas()
{
    if (deferred_formulas_.empty())
        return;
    const QSignalBlocker quiet_model(model()); // this command evaluates and announces them
    for (auto& [cell, formula] : deferred_formulas_) {
        QTableWidgetItem* it = item(cell.first, cell.second);
        if (!it || it->text() != SheetFormulaEvaluator::bound_fault_text())
            continue;
        it->setText(formula);
        formula_cells_.insert(cell);
    }
    deferred_formulas_.clear();
}

void ExcelGrid::set_pass_budget(std::int64_t units, std::chrono::milliseconds time)
{
    pass_units_ = units;
    pass_time_ = time;
}

QString ExcelGrid::pass_result(int row, int col, const QString& formula)
{
    if (!pass_budget_->exhausted()) {
        const QString shown = sheet_display(evaluator_._eval_formula(formula));
        if (!pass_budget_->exhausted())
            return shown;
    }
    deferred_formulas_[{row, col}] = formula;
    return SheetFormulaEvaluator::bound_fault_text();
}

void ExcelGrid::shift_formula_rows(int first, int count)
{
    const bool below_formulas = formula_cells_.empty() || formula_cells_.rbegin()->first < first;
    const bool below_deferred = deferred_formulas_.empty() || deferred_formulas_.rbegin()->first.first < first;
    if (below_formulas && below_deferred)
        return; // rows appended below every formula (a paste growing the table)
    std::set<std::pair<int, int>> shifted;
    for (const auto& [r, c] : formula_cells_)
        if (const auto row = excel_grid_shifted_row(r, first, count))
            shifted.insert({*row, c});
    formula_cells_.swap(shifted);
    std::map<std::pair<int, int>, QString> deferred;
    for (auto& [cell, formula] : deferred_formulas_)
        if (const auto row = excel_grid_shifted_row(cell.first, first, count))
            deferred.emplace(std::pair{*row, cell.second}, std::move(formula));
    deferred_formulas_.swap(deferred);
}

void ExcelGrid::rebuild_formula_index()
{
    // Columns moved or the table reset: formulas set aside name no cell now.
    deferred_formulas_.clear();
    formula_cells_.clear();
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (excel_grid_is_formula(item(r, c)))
                formula_cells_.insert({r, c});
}

// --- cells ---------------------------------------------------------------

QString ExcelGrid::cell_text(int row, int col) const
{
    const QTableWidgetItem* it = item(row, col);
    return it ? it->text() : QString();
}

void ExcelGrid::write_cell(int row, int col, const QString& text)
{
    if (QTableWidgetItem* it = item(row, col))
        it->setText(text);
    else
        setItem(row, col, new QTableWidgetItem(text));
}

// --- clipboard, clear, delete --------------------------------------------

void ExcelGrid::copy_selection()
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty())
        return;
    int top = ranges[0].topRow();
    int bottom = ranges[0].bottomRow();
    int left = ranges[0].leftColumn();
    int right = ranges[0].rightColumn();
    for (const auto& rg : ranges) {
        top = std::min(top, rg.topRow());
        bottom = std::max(bottom, rg.bottomRow());
        left = std::min(left, rg.leftColumn());
        right = std::max(right, rg.rightColumn());
    }
    QStringList lines;
    for (int r = top; r <= bottom; ++r) {
        QStringList cells;
        for (int c = left; c <= right; ++c)
            cells << cell_text(r, c);
        lines << cells.join(u'\t');
    }
    QApplication::clipboard()->setText(lines.join(u'\n'));
}

void ExcelGrid::paste_clipboard()
{
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    const int start_row = ranges.isEmpty() ? 0 : ranges[0].topRow();
    const int start_col = ranges.isEmpty() ? 0 : ranges[0].leftColumn();
    const PassScope pass(*this);
    {
        ExcelGridSignalBlock block(this);
        const QStringList lines = text.split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            const int row = start_row + i;
            if (row >= rowCount())
                insertRow(rowCount());
            const QStringList values = lines[i].split(u'\t');
            for (int j = 0; j < values.size() && start_col + j < columnCount(); ++j)
                write_cell(row, start_col + j, values[j]);
        }
    }
    _recalculate();
}

void ExcelGrid::clear_selection_cells()
{
    const PassScope pass(*this);
    {
        ExcelGridSignalBlock block(this);
        for (const auto& rg : selectedRanges())
            for (int r = rg.topRow(); r <= rg.bottomRow(); ++r)
                for (int c = rg.leftColumn(); c <= rg.rightColumn(); ++c)
                    if (QTableWidgetItem* it = item(r, c))
                        it->setText(QString());
    }
    _recalculate();
}

void ExcelGrid::delete_selected_rows()
{
    std::set<int> rows;
    for (const auto& rg : selectedRanges())
        for (int r = rg.topRow(); r <= rg.bottomRow(); ++r)
            rows.insert(r);
    ExcelGridSignalBlock block(this);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        for (int c = 0; c < columnCount(); ++c)
            delete takeItem(*it, c);
        removeRow(*it);
    }
}

// --- fills ---------------------------------------------------------------

QString ExcelGrid::_fmt_num(double v)
{
    if (!std::isfinite(v))
        throw std::domain_error("fill number beyond the double range");
    return fm_fill_down_text(v);
}

void ExcelGrid::fill_down()
{
    const PassScope pass(*this);
    for (const auto& rg : selectedRanges()) {
        for (int c = rg.leftColumn(); c <= rg.rightColumn(); ++c) {
            const QString seed = cell_text(rg.topRow(), c);
            std::optional<double> n = sheet_decimal_text(seed);
            for (int r = rg.topRow() + 1; r <= rg.bottomRow(); ++r) {
                if (n) {
                    *n += 1;
                    write_cell(r, c, _fmt_num(*n));
                } else {
                    write_cell(r, c, seed);
                }
            }
        }
    }
    _recalculate();
}

void ExcelGrid::_fill_rect(int src_top, int src_left, int src_bottom, int src_right, int tgt_bottom, int tgt_right)
{
    // Only the source's columns are filled, from its top row: a wider
    // target adds nothing to the right.
    Q_UNUSED(src_bottom);
    Q_UNUSED(tgt_right);
    const PassScope pass(*this);
    {
        ExcelGridSignalBlock block(this);
        for (int c = src_left; c <= src_right; ++c) {
            const QString seed = cell_text(src_top, c);
            const std::optional<double> n = sheet_decimal_text(seed);
            for (int r = src_top; r <= tgt_bottom; ++r)
                write_cell(r, c, n ? _fmt_num(*n + (r - src_top)) : seed);
        }
    }
    _recalculate();
}

// --- evaluation ----------------------------------------------------------

void ExcelGrid::on_cell_changed(int r, int c)
{
    if (signalsBlocked())
        return;
    QTableWidgetItem* it = item(r, c);
    if (!it)
        return;
    deferred_formulas_.erase({r, c}); // what was written replaces a formula set aside
    const PassScope pass(*this);
    const QString text = it->text();
    if (text.startsWith(u'=')) {
        const QString shown = pass_result(r, c, text);
        ExcelGridSignalBlock block(this);
        it->setText(shown);
    }
    _recalculate();
}

void ExcelGrid::_recalculate()
{
    const PassScope pass(*this);
    ExcelGridSignalBlock block(this);
    // Results are written with the model quiet and the index kept here; one
    // change notice for the block they were written in follows the pass. A
    // notice per cell would cost more than evaluating the formula.
    int top = rowCount(), bottom = -1, left = columnCount(), right = -1;
    {
        const QSignalBlocker quiet_model(model());
        for (auto cell = formula_cells_.begin(); cell != formula_cells_.end();) {
            const auto [r, c] = *cell;
            QTableWidgetItem* it = item(r, c);
            const QString text = it ? it->text() : QString();
            if (!text.startsWith(u'=')) {
                cell = formula_cells_.erase(cell);
                continue;
            }
            const QString shown = pass_result(r, c, text);
            it->setText(shown);
            cell = shown.startsWith(u'=') ? std::next(cell) : formula_cells_.erase(cell);
            top = std::min(top, r);
            bottom = std::max(bottom, r);
            left = std::min(left, c);
            right = std::max(right, c);
        }
    }
    if (bottom >= 0) {
        const QScopedValueRollback index_current(results_indexed_, true);
        emit model()->dataChanged(model()->index(top, left), model()->index(bottom, right));
    }
}

// --- editing -------------------------------------------------------------

void ExcelGrid::setItemDelegate(QAbstractItemDelegate* delegate)
{
    QTableWidget::setItemDelegate(delegate);
    disconnect(editor_closed_);
    if (delegate)
        editor_closed_ =
            connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this] { _fm_on_editor_closed(); });
}

void ExcelGrid::set_row_heights(int natural, int compact)
{
    row_lift_.set_heights(natural, compact);
}

bool ExcelGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (index.isValid())
        row_lift_.raise(*verticalHeader(), index.row());
    const bool started = QTableWidget::edit(index, trigger, event);
    if (!started && row_lift_.row() >= 0)
        _fm_on_editor_closed();
    return started;
}

void ExcelGrid::_fm_on_editor_closed()
{
    row_lift_.lower(*verticalHeader(), rowCount());
}

bool ExcelGrid::run_edit_command(GridEditCommand command)
{
    return apply_grid_edit_command(*this, command);
}

void ExcelGrid::keyPressEvent(QKeyEvent* event)
{
    try {
        if (!run_edit_command(grid_key_command(*event)))
            QTableWidget::keyPressEvent(event);
    } catch (...) {
        _log_exc(QStringLiteral("ExcelGrid.keyPressEvent"));
    }
}

void ExcelGrid::contextMenuEvent(QContextMenuEvent* event)
{
    run_edit_command(run_grid_edit_menu(this, event->globalPos(), menu_runner_));
}

// --- drag fill -----------------------------------------------------------

void ExcelGrid::mousePressEvent(QMouseEvent* event)
{
    try {
        QTableWidget::mousePressEvent(event);
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint pos = event->position().toPoint();
        const QModelIndex index = indexAt(pos);
        const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
        if (!index.isValid() || ranges.isEmpty())
            return;
        const QTableWidgetSelectionRange& rg = ranges[0];
        if (index.row() != rg.bottomRow() || index.column() != rg.rightColumn())
            return;
        const QRect rect = visualRect(index);
        if (pos.x() > rect.right() - 8 && pos.y() > rect.bottom() - 8) {
            fill_drag_ = true;
            fill_start_ = std::array<int, 4>{rg.topRow(), rg.leftColumn(), rg.bottomRow(), rg.rightColumn()};
        }
    } catch (...) {
        _log_exc(QStringLiteral("ExcelGrid.mousePressEvent"));
    }
}

void ExcelGrid::mouseMoveEvent(QMouseEvent* event)
{
    try {
        if (!fill_drag_) {
            QTableWidget::mouseMoveEvent(event);
            return;
        }
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            fill_target_ = std::pair{index.row(), index.column()};
    } catch (...) {
        _log_exc(QStringLiteral("ExcelGrid.mouseMoveEvent"));
    }
}

void ExcelGrid::mouseReleaseEvent(QMouseEvent* event)
{
    try {
        if (!fill_drag_) {
            QTableWidget::mouseReleaseEvent(event);
            return;
        }
        fill_drag_ = false;
        const auto start = std::exchange(fill_start_, std::nullopt);
        const auto target = std::exchange(fill_target_, std::nullopt);
        if (!start || !target)
            return;
        const auto [top, left, bottom, right] = *start;
        const int tgt_bottom = std::max(bottom, target->first);
        const int tgt_right = std::max(right, target->second);
        if (tgt_bottom > bottom || tgt_right > right)
            _fill_rect(top, left, bottom, right, tgt_bottom, tgt_right);
    } catch (...) {
        _log_exc(QStringLiteral("ExcelGrid.mouseReleaseEvent"));
    }
}

} // namespace brindle

#include "moc_excel_grid.cpp"
