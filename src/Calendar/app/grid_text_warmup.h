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
// The sizes are ready first (the grid's layout needs them), the pixels later
// (the first paint needs them).
#include "Calendar/app/line_ink.h"

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QStaticText>
#include <QString>

#include <latch>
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

    // Waits for the lines' sizes and puts the lines into `cache`, without
    // their pixels yet; later calls do nothing.
    void hand_over_sizes(PreparedTextCache& cache);
    // Waits for the thread and gives the lines handed over their drawn pixels
    // (those the main thread has not drawn itself meanwhile).
    void hand_over_pixels();

    // A copy of `font` resolved against `base` with data of its own, or
    // nullopt when Qt would share it with either.
    static std::optional<QFont> unshared_resolve(const QFont& font, const QFont& base);

private:
    struct Result {
        QSizeF size;
        std::shared_ptr<LineInk> thread_ink;  // drawn by the thread
        std::shared_ptr<LineInk> ink;         // handed over, the main thread's
    };
    void run();
    // The thread's layouts, kept on the thread (its font engines are its own).
    void lay_out(std::vector<QStaticText>& glyphs);
    void draw(const std::vector<QStaticText>& glyphs);

    std::vector<Line> lines_;
    // Sizes written by the thread before `sizes_ready_`, pixels before it ends.
    std::vector<Result> results_;
    std::vector<size_t> first_of_;  // the line each line's layout is shared with
    std::latch sizes_ready_{1};
    bool sizes_taken_ = false;
    std::unique_ptr<WarmupThread> thread_;
};

} // namespace brindle
