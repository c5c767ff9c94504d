#pragma once
// Where every element of a line or bar chart goes, worked out apart from the
// painting so that it can be checked without a widget: the plot rectangle,
// the bars and line points, and each text with its box. The margins grow to
// hold the axis values, the right-hand scale sits beside the plot and the
// legend above it, and the axis dates keep apart from each other, so no text
// lies on the data or on another text. Pure: no widgets, GUI thread or not.
#include <optional>
#include <vector>

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

#include "Calendar/backtest/bt_canvas_types.h"

class QFontMetrics;

namespace brindle {

// The series of a line or bar chart as the canvas holds them.
struct BtLineBarSeries {
    BtChartMode mode = BtChartMode::Line;
    const QString& title;
    const QStringList& dates;
    const BtValues& yvals;
    const BtValues& extra; // line: the cash line on the left scale
    const BtValues& line2; // bar: the trade-count line on its own scale
    const std::vector<BtBarMeta>& bar_meta;
    const BtValues& right_series; // line: the yield scale, labels only
};

struct BtChartText {
    QString text;
    QPoint baseline; // where the text starts on its baseline
    QRect box;       // the line's full height over its advance
    QColor colour;
};

struct BtChartLine {
    std::vector<QPointF> points; // drawn through truncated coordinates
    QColor colour;
    double width = 1.0;
};

struct BtLineBarLayout {
    QRect plot;
    QRect title_box; // empty without a title
    double lo = 0.0; // the left scale, widened
    double hi = 1.0;
    double slot = 0.0; // bar slot width, or the distance between line points
    std::vector<QRect> bars;
    std::vector<BtChartLine> lines;
    std::vector<BtChartText> texts;
};

// The layout in the widget rectangle `widget` for text measured by `fm`.
// Without a present value the plot keeps the fixed margins (left 40, top 30,
// right 12, bottom 36) and nothing is placed in it.
BtLineBarLayout bt_line_bar_layout(const QRect& widget, const QFontMetrics& fm, const BtLineBarSeries& series);

} // namespace brindle
