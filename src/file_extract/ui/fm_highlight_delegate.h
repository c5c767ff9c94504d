#pragma once
// The grid's cell painter: selected cells grey, the rest of every selected
// row and column light yellow, rows the model marks in their own tint (over
// each fill the text takes the nearest shade of its colour that reads), a 2 px green frame on each selected cell at
// the edge of the selection's bounding box, and plain white under an open
// editor. The selection is summarised from its ranges once per paint pass,
// so a whole-column selection over hundreds of thousands of rows paints as
// fast as a small one. The editor gets an opaque white style.
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

#include "file_extract/fm_fill_geometry.h"

namespace brindle {

class FMTableView;

class FmRowColHighlightDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FmRowColHighlightDelegate)
public:
    FmRowColHighlightDelegate(FMTableView* view, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    struct Interval {
        int first = 0;
        int last = 0;
    };
    struct SelectionSummary {
        std::vector<Interval> rows; // merged, sorted
        std::vector<Interval> cols; // merged, sorted
        std::vector<SelectionBounds> ranges;
        SelectionBounds bounds;
    };
    // The background of a cell under `info`: grey, yellow or none.
    static std::optional<QColor> _bg(int row, int col, const SelectionSummary& info);
    static bool is_selected(int row, int col, const SelectionSummary& info);

private:
    const std::optional<SelectionSummary>& _sel_info() const;

    FMTableView* view_;
    mutable std::optional<SelectionSummary> cache_;
    mutable quint64 cache_generation_ = ~quint64{0};
};

} // namespace brindle
