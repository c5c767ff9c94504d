#pragma once
// The first month's day-cell lines laid out and drawn on another core while
// the main thread builds the window. Laying a line out (shaping, the
// fallback fonts of Han text) and blending its glyphs onto the cell's flat
// ground are most of what the grid costs the first frame; a line drawn here
// on the ground it will be shown on comes back as its size and its pixels
// (LineInk), so the main thread copies it and never shapes it. Font engines
// are per thread: the thread measures and draws with fonts of its own, equal
// to the main thread's, so sizes and pixels are the same. A line the main
// thread must draw itself (a hovered or translucent cell) is laid out there
// on first use, as before.
#include "Calendar/app/line_ink.h"

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace brindle {

class PreparedTextCache;
class WarmupThread;

class GridTextWarmup {
    Q_DISABLE_COPY_MOVE(GridTextWarmup)
public:
    struct Line {
        QString text;
        QFont font;              // as the main thread's cache knows it
        QFont thread_font;       // equal to `font`, shared with nothing the main thread uses
        QColor color;
        std::optional<QRgb> ground;  // the cell's flat ground, when it has one
    };

    // Starts laying out and drawing `lines`.
    explicit GridTextWarmup(std::vector<Line> lines);
    // Waits for the thread.
    ~GridTextWarmup();

    // Waits for the thread and puts its lines into `cache`.
    void hand_over(PreparedTextCache& cache);

    // A copy of `font` with data of its own, or nullopt when Qt shares it
    // with `font` or `base` (the fonts it was resolved from).
    static std::optional<QFont> unshared_resolve(const QFont& font, const QFont& base);

private:
    struct Result {
        QSizeF size;
        std::shared_ptr<LineInk> ink;
    };
    void run();

    std::vector<Line> lines_;
    std::vector<Result> results_;  // written by the thread only, read after it ended
    std::unique_ptr<WarmupThread> thread_;
};

} // namespace brindle
