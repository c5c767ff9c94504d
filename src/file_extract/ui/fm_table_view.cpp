#include "file_extract/ui/fm_table_view.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/tool_page_sheets.h"
#include "file_extract/fm_grid_commands.h"
#include "file_extract/ui/grid_edit_commands.h"
#include "platform/fs_name_codec.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace brindle {

namespace {

bool fm_view_ctrl(Qt::KeyboardModifiers modifiers)
{
    return modifiers.testFlag(Qt::ControlModifier);
}

// The clipboard's text with bytes that are not UTF-8 kept as the cells
// spell them, so a copied name comes back as the same name.
QString clipboard_cell_text()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(QStringLiteral("text/plain")))
        return QApplication::clipboard()->text();
    const QByteArray bytes = data->data(QStringLiteral("text/plain"));
    return fs_decode(bytes.constData(), std::size_t(bytes.size()));
}

} // namespace

FMTableView::FMTableView(QWidget* parent) : QTableView(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setAlternatingRowColors(false);
    viewport()->setMouseTracking(true);
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit cellClicked(index.row(), index.column()); });
    menu_runner_ = exec_grid_menu;
    horizontalHeader()->setFixedHeight(tool_header_height(font()));
}

void FMTableView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    // The header keeps the height every tool table has in this font; the
    // page fits its rows again.
    horizontalHeader()->setFixedHeight(tool_header_height(font()));
    emit font_changed();
}

// The base class closes an open editor and drops its selection model after
// this class's members are gone: those notices must not reach them.
FMTableView::~FMTableView()
{
    disconnect(editor_closed_);
    disconnect(selection_changed_);
}

void FMTableView::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    disconnect(selection_changed_);
    if (QItemSelectionModel* sm = selectionModel())
        selection_changed_ =
            connect(sm, &QItemSelectionModel::selectionChanged, this, [this] { emit itemSelectionChanged(); });
}

void FMTableView::setItemDelegate(QAbstractItemDelegate* delegate)
{
    QTableView::setItemDelegate(delegate);
    disconnect(editor_closed_);
    if (delegate)
        editor_closed_ =
            connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this] { _fm_on_editor_closed(); });
}

FMTableModel* FMTableView::fm_model() const
{
    return qobject_cast<FMTableModel*>(model());
}

std::optional<FMCell> FMTableView::item(int row, int col) const
{
    FMTableModel* m = fm_model();
    if (!m || row < 0 || col < 0 || row >= m->rowCount() || col >= m->columnCount())
        return std::nullopt;
    return FMCell(*m, row, col);
}

void FMTableView::setItem(int row, int col, const FMCell* item)
{
    if (FMTableModel* m = fm_model(); m && item)
        m->set_cell(row, col, item->text());
}

int FMTableView::rowCount() const
{
    return model() ? model()->rowCount() : 0;
}

int FMTableView::columnCount() const
{
    return model() ? model()->columnCount() : 0;
}

void FMTableView::insertRow(int row)
{
    if (model())
        model()->insertRows(row, 1);
}

void FMTableView::insertColumn(int col)
{
    if (model())
        model()->insertColumns(col, 1);
}

void FMTableView::setHorizontalHeaderLabels(const QStringList& labels)
{
    if (FMTableModel* m = fm_model())
        m->set_headers(labels);
}

void FMTableView::setHorizontalHeaderItem(int col, const QString* text)
{
    if (FMTableModel* m = fm_model())
        m->set_header(col, text ? *text : QString());
}

void FMTableView::setRowCount(int n)
{
    if (FMTableModel* m = fm_model())
        m->setRowCount(n);
}

void FMTableView::clearContents()
{
    if (FMTableModel* m = fm_model())
        m->clear_contents();
}

QRect FMTableView::visualItemRect(const FMCell* item) const
{
    if (!model() || !item)
        return {};
    return visualRect(model()->index(item->row(), item->column()));
}

bool FMTableView::is_editing(const QModelIndex& index) const
{
    if (QWidget* w = indexWidget(index); w && w->isVisible())
        return true;
    return state() == QAbstractItemView::EditingState && currentIndex() == index;
}

void FMTableView::set_row_heights(int natural, int compact)
{
    row_lift_.set_heights(natural, compact);
}

bool FMTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (index.isValid())
        row_lift_.raise(*verticalHeader(), index.row());
    const bool started = QTableView::edit(index, trigger, event);
    if (!started && row_lift_.row() >= 0)
        _fm_on_editor_closed();
    return started;
}

void FMTableView::_fm_on_editor_closed()
{
    row_lift_.lower(*verticalHeader(), model() ? model()->rowCount() : 0);
}

std::vector<std::pair<int, int>> FMTableView::selected_cells() const
{
    std::vector<std::pair<int, int>> cells;
    if (QItemSelectionModel* sm = selectionModel()) {
        const QModelIndexList indexes = sm->selectedIndexes();
        cells.reserve(static_cast<size_t>(indexes.size()));
        for (const QModelIndex& i : indexes)
            cells.emplace_back(i.row(), i.column());
    }
    return cells;
}

std::optional<SelectionBounds> FMTableView::_sel_bounds() const
{
    return fm_grid::bounds_of(selected_cells());
}

std::optional<SelectionBounds> FMTableView::_fm_sel_bounds_cheap() const
{
    QItemSelectionModel* sm = selectionModel();
    if (!sm)
        return std::nullopt;
    const QItemSelection sel = sm->selection();
    if (sel.isEmpty())
        return std::nullopt;
    SelectionBounds b{sel.first().top(), sel.first().bottom(), sel.first().left(), sel.first().right()};
    for (const QItemSelectionRange& range : sel) {
        b.rmin = std::min(b.rmin, range.top());
        b.rmax = std::max(b.rmax, range.bottom());
        b.cmin = std::min(b.cmin, range.left());
        b.cmax = std::max(b.cmax, range.right());
    }
    return b;
}

std::optional<QRect> FMTableView::_fm_fill_handle_rect() const
{
    const auto b = _fm_sel_bounds_cheap();
    if (!b || !model())
        return std::nullopt;
    const QRect cell = visualRect(model()->index(b->rmax, b->cmax));
    if (cell.width() <= 0 || cell.height() <= 0 || !cell.intersects(viewport()->rect()))
        return std::nullopt;
    return QRect(cell.right() - 3, cell.bottom() - 3, 7, 7);
}

void FMTableView::_fm_fill_apply(const SelectionBounds& bounds, std::optional<int> trow, std::optional<int> tcol,
                                 bool ctrl)
{
    if (FMTableModel* m = fm_model())
        _fm_commit_writes(fm_grid::fill_apply_writes(*m, bounds, trow, tcol, ctrl));
}

void FMTableView::_fm_commit_writes(std::vector<CellWrite> writes)
{
    if (FMTableModel* m = fm_model())
        fm_grid::commit_writes(*m, std::move(writes));
}

void FMTableView::_fm_fill_auto_down(bool ctrl)
{
    const auto b = _fm_sel_bounds_cheap();
    FMTableModel* m = fm_model();
    if (b && m)
        _fm_commit_writes(fm_grid::fill_auto_down_writes(*m, *b, ctrl));
}

void FMTableView::copy_selection()
{
    const auto b = _sel_bounds();
    FMTableModel* m = fm_model();
    if (!b || !m)
        return;
    // Cells spell names as the disk holds them: the text carries those
    // bytes, so a name that is not UTF-8 pastes as the same name.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), fs_encode(fm_grid::copy_text(*m, *b)));
    QApplication::clipboard()->setMimeData(data);
}

// Announces a command that writes cell by cell, so that what each write
// causes (a rename per name cell) can be reported for the command as one.
class FMTableView::CellByCell {
public:
    explicit CellByCell(FMTableView& view) : view_(view) { emit view_.cell_writes_began(); }
    ~CellByCell() { emit view_.cell_writes_ended(); }
    CellByCell(const CellByCell&) = delete;
    CellByCell& operator=(const CellByCell&) = delete;

private:
    FMTableView& view_;
};

void FMTableView::paste_clipboard()
{
    if (FMTableModel* m = fm_model()) {
        const CellByCell writes(*this);
        fm_grid::paste_text(*m, clipboard_cell_text(), selected_cells());
    }
}

void FMTableView::fill_down()
{
    const auto b = _sel_bounds();
    FMTableModel* m = fm_model();
    if (b && m) {
        const CellByCell writes(*this);
        fm_grid::fill_down(*m, *b);
    }
}

void FMTableView::clear_selection_cells()
{
    if (FMTableModel* m = fm_model(); m && selectionModel()) {
        const CellByCell writes(*this);
        fm_grid::clear_cells(*m, selected_cells());
    }
}

void FMTableView::delete_selected_rows()
{
    if (FMTableModel* m = fm_model(); m && selectionModel())
        fm_grid::delete_rows(*m, selected_cells());
}

void FMTableView::paintEvent(QPaintEvent* event)
{
    ++paint_generation_;
    QTableView::paintEvent(event);
    try {
        paint_fill_overlay();
    } catch (...) {
        _log_exc(QStringLiteral("FMTableView.paintEvent.fill"));
    }
}

void FMTableView::paint_fill_overlay()
{
    QPainter p(viewport());
    if (fm_fill_drag_ && fm_fill_drag_->trow && model()) {
        if (const auto t = _fm_fill_target_range(fm_fill_drag_->bounds, fm_fill_drag_->trow, fm_fill_drag_->tcol)) {
            const QRect a = visualRect(model()->index(t->r0, t->c0));
            const QRect b = visualRect(model()->index(t->r1, t->c1));
            if (a.width() > 0 && b.width() > 0) {
                QPen pen(QColor(QStringLiteral("#2e8a3e")), 1, Qt::DashLine);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawRect(a.united(b).adjusted(0, 0, -1, -1));
            }
        }
    }
    const auto handle = _fm_fill_handle_rect();
    if (!handle)
        return;
    p.fillRect(*handle, QColor(QStringLiteral("#ffffff")));
    p.setPen(QPen(QColor(QStringLiteral("#2a2a2a")), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(handle->adjusted(0, 0, -1, -1));
    const QPoint c = handle->center();
    p.drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
    p.drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
}

void FMTableView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        const auto handle = _fm_fill_handle_rect();
        if (handle && handle->contains(e->position().toPoint())) {
            fm_fill_drag_ =
                FillDragState{*_fm_sel_bounds_cheap(), std::nullopt, std::nullopt, fm_view_ctrl(e->modifiers())};
            viewport()->setCursor(Qt::CrossCursor);
            e->accept();
            return;
        }
    }
    QTableView::mousePressEvent(e);
}

void FMTableView::mouseMoveEvent(QMouseEvent* e)
{
    if (fm_fill_drag_) {
        const QModelIndex index = indexAt(e->position().toPoint());
        if (index.isValid()) {
            fm_fill_drag_->trow = index.row();
            fm_fill_drag_->tcol = index.column();
            fm_fill_drag_->ctrl = fm_view_ctrl(e->modifiers());
            viewport()->update();
        }
        e->accept();
        return;
    }
    QTableView::mouseMoveEvent(e);
    const auto handle = _fm_fill_handle_rect();
    const bool over = handle && handle->contains(e->position().toPoint());
    if (over != fm_fill_hover_) {
        fm_fill_hover_ = over;
        viewport()->setCursor(over ? Qt::CrossCursor : Qt::ArrowCursor);
    }
}

void FMTableView::mouseReleaseEvent(QMouseEvent* e)
{
    if (fm_fill_drag_ && e->button() == Qt::LeftButton) {
        const FillDragState drag = *fm_fill_drag_;
        fm_fill_drag_.reset();
        if (drag.trow) {
            try {
                _fm_fill_apply(drag.bounds, drag.trow, drag.tcol, drag.ctrl);
            } catch (...) {
                _log_exc(QStringLiteral("FMTableView.fill_drag"));
            }
        }
        viewport()->update();
        e->accept();
        return;
    }
    QTableView::mouseReleaseEvent(e);
}

void FMTableView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        const auto handle = _fm_fill_handle_rect();
        if (handle && handle->contains(e->position().toPoint())) {
            try {
                _fm_fill_auto_down(fm_view_ctrl(e->modifiers()));
            } catch (...) {
                _log_exc(QStringLiteral("FMTableView.fill_double_click"));
            }
            e->accept();
            return;
        }
    }
    QTableView::mouseDoubleClickEvent(e);
}

void FMTableView::keyPressEvent(QKeyEvent* e)
{
    try {
        if (!run_edit_command(grid_key_command(*e)))
            QTableView::keyPressEvent(e);
    } catch (...) {
        _log_exc(QStringLiteral("FMTableView.keyPressEvent"));
    }
}

void FMTableView::contextMenuEvent(QContextMenuEvent* e)
{
    run_edit_command(run_grid_edit_menu(this, e->globalPos(), menu_runner_));
}

bool FMTableView::run_edit_command(GridEditCommand command)
{
    return apply_grid_edit_command(*this, command);
}

} // namespace brindle

#include "moc_fm_table_view.cpp"
