#pragma once
// The intraday chart as a picture of its data and size: price and average
// lines on an axis of trading minutes (the lunch break takes no room),
// previous-close line, highest and lowest labels, price and percent scales,
// volume bars, time labels, title and the crosshair with its texts. Runs
// without a display (QImage). A point with a price that is not a number is
// skipped; a cumulative field that is not a number counts as missing.
#include <QImage>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

#include "Calendar/marketdata/market_types.h"
#include "market/market_chart_model.h"
#include "market/market_chart_style.h"

namespace brindle {

struct MinuteChartInput {
    const std::vector<IntradayPoint>* pts = nullptr;
    std::optional<double> pre;
    QString name;
    QString code;
    int cross_idx = -1;
    std::optional<int> cross_y;
    ChartColors colors;
};

// One painted minute: the volume traded in it and the day's average price.
struct MinuteRecord {
    double price = 0;
    double vol = 0;
    double avg = 0;
};

// What one paint worked out; the layout and the elapsed minutes are what
// the mouse handler needs, the rest shows what was drawn.
struct MinuteChartScene {
    IntradayLayout layout;
    std::vector<MinuteRecord> points;
    std::vector<std::optional<int>> mds;
    std::vector<std::optional<int>> els;
    bool is_index = false;
    int avg_vertices = 0;
    int high_index = -1;
    int low_index = -1;
    std::vector<std::pair<QString, int>> time_labels; // text and x
    QString title;
    std::vector<QString> info; // crosshair texts, empty without a crosshair
    QRect info_box;            // where they are written; empty without them
    QRect tag_box;             // the price tag at the crosshair's line; empty without one
};

// An instrument is an index by name ("指数") or code prefix.
bool market_is_index(const QString& name, const QString& code);

// The chart without its crosshair, or none when there is no point inside
// the sessions; `scene` is written only when a picture is made. Kept by the
// window so a pointer move only draws the crosshair again.
std::optional<QImage> market_paint_minute_base(const MinuteChartInput& in, int w, int h, MinuteChartScene* scene);

// Draws the crosshair of `in` over a picture from market_paint_minute_base
// made with the same points and size, and fills the scene's info texts.
void market_paint_minute_crosshair(QImage& img, const MinuteChartInput& in, MinuteChartScene& scene);

// The whole picture: the base with its crosshair over it.
std::optional<QImage> market_paint_minute(const MinuteChartInput& in, int w, int h, MinuteChartScene* scene);

} // namespace brindle
