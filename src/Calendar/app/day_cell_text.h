#pragma once
// The texts of one day cell and where they sit: the date row (day number at
// the left, lunar text at the right), then the festival line and the task
// lines, or the wrapped course text of the timetable view. Each text is laid
// out once per change and drawn from its prepared glyphs.
// The placement is the one the cell's former label layout gave: a column
// with 5 px margins and 2 px spacing centred vertically in the cell, each
// line centred across the cell's width; the date row with 5/2 px margins and
// 4 px between day and lunar text. The size hint is that column's size; the
// grid takes its height for the rows.
// Over a flat part of the cell's background a line shown before is copied
// from its drawn pixels (LineInk) instead of drawn anew: the same pixels.
#include "Calendar/app/line_ink.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QSize>
#include <QStaticText>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QPainter;

namespace brindle {

class FlatGround;
class PreparedTextCache;

class DayCellText {
public:
    struct Line {
        QString text;
        QFont font;
        QColor color;
        bool operator==(const Line&) const = default;
    };

    DayCellText() = default;
    // `lunar` may be empty (no lunar converter); `wrapped` is the course text
    // of the timetable view, broken into lines at the cell's width. The
    // lines' layouts come from `cache` when given.
    DayCellText(Line day, Line lunar, QList<Line> lines, Line wrapped = {}, PreparedTextCache* cache = nullptr);

    bool same_texts(const DayCellText& other) const;

    // The size the texts need, without the cell's own contents margins.
    QSize size_hint() const { return hint_; }

    // Boxes of the texts in the cell's contents rectangle `area`: day, lunar
    // (when shown), then the lines below the date row in order. A date row
    // with less room than its two texts need shrinks them both alike, so the
    // day never runs into the lunar text; `grid_scale` (the least of the
    // grid's cells, see date_scale) shrinks it further, so that every cell of
    // a grid shows its date row at one size.
    QList<QRect> boxes(const QRect& area, qreal grid_scale = 1.0) const;
    // How far the date row must shrink to fit `area`: 1 when it fits.
    qreal date_scale(const QRect& area) const;
    // Paints the texts into `area`, the date row at most at `grid_scale`.
    // `ground`, when given, is where the painter's target already holds a
    // flat opaque colour (in the painter's coordinates); lines that fall
    // wholly inside it and touch no other line are copied from their drawn
    // pixels. Returns how many lines were copied.
    int paint(QPainter& painter, const QRect& area, const FlatGround* ground = nullptr, qreal grid_scale = 1.0) const;

    // The texts shown with their fonts and colours, in the order of `boxes`.
    QList<Line> lines() const;
    // The texts shown, in the order of `boxes`.
    QStringList texts() const;
    // The day, lunar and line texts as painted into `area`: a line wider than
    // its box is cut after the last whole character that fits.
    QStringList shown_texts(const QRect& area) const;
    // The course text as painted into `area`: whole courses, and how many
    // more there are when not all of them fit.
    QString shown_course_text(const QRect& area) const;

private:
    struct Prepared {
        Line line;
        QStaticText glyphs;
        QSizeF size; // the laid-out line's own size
        QSize hint;  // rounded up, as a label's size hint
        std::shared_ptr<LineInk> ink;
    };
    static Prepared prepare(const Line& line, PreparedTextCache* cache);
    // Where the line's glyphs are drawn inside `box`: centred, on whole pixels.
    static QPoint origin(const Prepared& text, const QRect& box);
    struct Layout {
        QList<QRect> boxes;
        qreal date_scale = 1.0; // of the day and lunar texts
    };
    Layout layout(const QRect& area, qreal grid_scale = 1.0) const;
    static void draw_scaled(QPainter& painter, const Prepared& text, const QRect& box, qreal scale);
    static void draw(QPainter& painter, const Prepared& text, const QPoint& at);
    static bool fits(const Prepared& text, const QRect& box);
    static QString fitted_text(const Prepared& text, const QRect& box);
    int wrapped_height(int width) const;
    // Where the course text goes in `area` (its box as laid out is
    // `laid_out`) and as much of it as fits there.
    std::pair<QRect, QString> fitted_wrapped(const QRect& area, const QRect& laid_out) const;

    Prepared day_;
    std::optional<Prepared> lunar_;
    QList<Prepared> lines_;
    std::optional<Line> wrapped_;
    int row_height_ = 0; // the date row, margins included
    QSize hint_;
};

} // namespace brindle
