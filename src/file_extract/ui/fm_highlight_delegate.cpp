#include "file_extract/ui/fm_highlight_delegate.h"

#include "Calendar/core/color_contrast.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "file_extract/ui/fm_table_view.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QPainter>

#include <algorithm>

namespace brindle {

namespace {

using Interval = FmRowColHighlightDelegate::Interval;

std::vector<Interval> fm_delegate_merge(std::vector<Interval> spans)
{
    std::sort(spans.begin(), spans.end(), [](const Interval& a, const Interval& b) { return a.first < b.first; });
    std::vector<Interval> out;
    for (const Interval& s : spans) {
        if (!out.empty() && s.first <= out.back().last + 1)
            out.back().last = std::max(out.back().last, s.last);
        else
            out.push_back(s);
    }
    return out;
}

bool fm_delegate_in(const std::vector<Interval>& spans, int v)
{
    auto it = std::upper_bound(spans.begin(), spans.end(), v, [](int x, const Interval& s) { return x < s.first; });
    return it != spans.begin() && std::prev(it)->last >= v;
}

// A cell's text in `ink`, laid out as the style lays out an item's text.
void fm_delegate_draw_text(QPainter* painter, const QStyleOptionViewItem& cell, const QColor& ink)
{
    if (cell.text.isEmpty())
        return;
    const QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
    const QRect area =
        style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget).adjusted(margin, 0, -margin, 0);
    QString text = cell.text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(ink);
    painter->setClipRect(cell.rect, Qt::IntersectClip);
    painter->drawText(area, static_cast<int>(cell.displayAlignment),
                      QFontMetrics(cell.font).elidedText(text, cell.textElideMode, area.width()));
    painter->restore();
}

} // namespace

FmRowColHighlightDelegate::FmRowColHighlightDelegate(FMTableView* view, QObject* parent)
    : QStyledItemDelegate(parent), view_(view)
{
}

QWidget* FmRowColHighlightDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor)
        set_widget_style_sheet(editor,
                               QStringLiteral("background-color: #ffffff; color: #333333; border: 1px solid "
                                              "#4a86ff; border-radius: 0px;"));
    return editor;
}

const std::optional<FmRowColHighlightDelegate::SelectionSummary>& FmRowColHighlightDelegate::_sel_info() const
{
    const quint64 generation = view_->paint_generation();
    if (generation == cache_generation_)
        return cache_;
    cache_generation_ = generation;
    cache_.reset();
    QItemSelectionModel* sm = view_->selectionModel();
    if (!sm)
        return cache_;
    const QItemSelection sel = sm->selection();
    if (sel.isEmpty())
        return cache_;
    SelectionSummary info;
    std::vector<Interval> rows, cols;
    for (const QItemSelectionRange& r : sel) {
        info.ranges.push_back({r.top(), r.bottom(), r.left(), r.right()});
        rows.push_back({r.top(), r.bottom()});
        cols.push_back({r.left(), r.right()});
    }
    info.rows = fm_delegate_merge(std::move(rows));
    info.cols = fm_delegate_merge(std::move(cols));
    info.bounds = {info.rows.front().first, info.rows.back().last, info.cols.front().first, info.cols.back().last};
    cache_ = std::move(info);
    return cache_;
}

bool FmRowColHighlightDelegate::is_selected(int row, int col, const SelectionSummary& info)
{
    return std::any_of(info.ranges.begin(), info.ranges.end(), [&](const SelectionBounds& b) {
        return row >= b.rmin && row <= b.rmax && col >= b.cmin && col <= b.cmax;
    });
}

std::optional<QColor> FmRowColHighlightDelegate::_bg(int row, int col, const SelectionSummary& info)
{
    if (is_selected(row, col, info))
        return QColor(230, 230, 230);
    if (fm_delegate_in(info.rows, row) || fm_delegate_in(info.cols, col))
        return QColor(255, 244, 180);
    return std::nullopt;
}

void FmRowColHighlightDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    if (view_->is_editing(index)) {
        painter->save();
        painter->fillRect(option.rect, QColor(QStringLiteral("#ffffff")));
        painter->restore();
        return;
    }
    const auto& info = _sel_info();
    const int r = index.row();
    const int c = index.column();
    std::optional<QColor> bg = info ? _bg(r, c, *info) : std::nullopt;
    // A row marked by the model (a failed rename) keeps its tint in the
    // bands; the grid's style sheet would hide it under transparent items.
    if (const QVariant mark = index.data(Qt::BackgroundRole);
        mark.metaType() == QMetaType::fromType<QColor>() && !(info && is_selected(r, c, *info)))
        bg = mark.value<QColor>();
    if (!bg) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    painter->fillRect(option.rect, *bg);
    const bool framed = info && is_selected(r, c, *info)
        && (r == info->bounds.rmin || r == info->bounds.rmax || c == info->bounds.cmin || c == info->bounds.cmax);
    if (framed) {
        painter->setPen(QPen(QColor(46, 138, 62), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
    }
    painter->restore();
    // The fill is the program's own colour under the skin's text colour (white
    // in a dark skin): the grid's small text takes its nearest shade that
    // reads on the fill as its thin strokes are drawn.
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    fm_delegate_draw_text(painter, cell,
                          _readable_small_ink(cell.palette.color(QPalette::Text), *bg, kSmallTextContrast));
}

} // namespace brindle

#include "moc_fm_highlight_delegate.cpp"
