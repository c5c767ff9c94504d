#pragma once
// What the result views are given of the backtest page: the widgets they
// draw into and the few calls they make back. The page fills it; tests may
// give their own. GUI thread only.
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "Calendar/backtest/bt_page_theme.h"
#include "Calendar/core/json_io.h"

class QComboBox;
class QStackedWidget;
class QTableWidget;
class QWidget;

namespace brindle {

class BtCanvas;
struct BtRunSeries;

// The page's widgets the views fill; the page keeps them.
struct BtResultWidgets {
    QWidget* side = nullptr; // the rank panel, sized to the rank table
    QTableWidget* rank = nullptr;
    QStackedWidget* kline_stack = nullptr; // page 0 the hint, page 1 the canvas
    BtCanvas* kline_canvas = nullptr;
    QComboBox* stk_sel = nullptr;
    BtCanvas* equity_canvas = nullptr;
    BtCanvas* cmp_canvas = nullptr;
    BtCanvas* dd_canvas = nullptr;
    QTableWidget* trade_table = nullptr;
    BtThemeWidgets theme; // the inputs in the accent colour
};

struct BtResultViewsHost {
    BtResultWidgets widgets;
    // The result shown, and the bars it leaves out (null when it carries them).
    std::function<std::shared_ptr<const Json>()> shown_result;
    std::function<std::shared_ptr<const BtRunSeries>()> shown_series;
    // The whole record of ranked strategy `row`; null when there is none.
    std::function<Json(std::size_t row)> strategy_record;
    // The rank panel has been fitted to `width`: the page gives the panel
    // that width and keeps it for expanding and for collapsing on a drag.
    std::function<void(int width)> side_fitted;
    // The last part of a drawn result has landed.
    std::function<void()> result_drawn;
    // config.json: get with a default; set stores the value at once and its
    // file is written off the GUI thread: `not_saved` hears on the GUI thread
    // when that failed.
    std::function<Json(const std::string& key, const Json& fallback)> config_get;
    std::function<void(const std::string& key, const Json& value,
                       std::function<void(std::exception_ptr error)> not_saved)>
        config_set;
};

} // namespace brindle
