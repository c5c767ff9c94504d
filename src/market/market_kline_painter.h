#pragma once
// The K-line chart as a picture of its rows, visible window and size:
// candles, MA5/20/30/250 computed over all rows (the visible values widen
// the price scale), high and low markers, volume pane, three time labels
// and the crosshair with its price tag and information block. Runs without
// a display (QImage). A bar whose open, close, high or low is not a number
// is skipped.
#include <QImage>
#include <QRect>

#include <array>
#include <optional>
#include <vector>

#include "Calendar/marketdata/market_types.h"
#include "market/market_chart_model.h"
#include "market/market_chart_style.h"

namespace brindle {

struct KlineChartInput {
    const KlineRows* rows = nullptr;
    KlineWindow window; // from market_kl_window over `rows`
    int cross_idx = -1;
    std::optional<int> cross_y;
    ChartColors colors;
};

inline constexpr std::array<int, 4> MARKET_MA_PERIODS{5, 20, 30, 250};

struct KlineChartScene {
    KlineLayout layout;
    // Visible values of MA5, MA20, MA30 and MA250, none where undefined.
    std::array<std::vector<std::optional<double>>, 4> ma;
    int high_index = -1; // visible index of the highest high (earliest on ties)
    int low_index = -1;
    std::vector<QString> info; // crosshair texts, empty without a crosshair
    QRect info_box;            // the box they stand on; empty without them
    QRect tag_box;             // the box of the price tag at the crosshair's line; empty without one
    std::vector<QString> axis; // the time labels under the first, middle and last bar
};

// Simple moving average of the closes over `m` bars at rows [off, off + len);
// positions before the first full window, and windows holding a bad close,
// have none. Only the rows the windows reach are read, so a paint costs the
// same with 300 rows as with 100,000.
std::vector<std::optional<double>> market_moving_average(const KlineRows& rows, int m, int off, int len);

// The chart without its crosshair, or none without rows or a visible bar;
// `scene` is written only when a picture is made. Kept by the window so a
// pointer move only draws the crosshair again.
std::optional<QImage> market_paint_kline_base(const KlineChartInput& in, int w, int h, KlineChartScene* scene);

// Draws the crosshair of `in` over a picture from market_paint_kline_base
// made with the same rows and window, and fills the scene's info texts.
void market_paint_kline_crosshair(QImage& img, const KlineChartInput& in, KlineChartScene& scene);

// The whole picture: the base with its crosshair over it.
std::optional<QImage> market_paint_kline(const KlineChartInput& in, int w, int h, KlineChartScene* scene);

} // namespace brindle
