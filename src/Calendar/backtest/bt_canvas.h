#pragma once
// The chart widget of the backtest page. It paints every chart itself: a
// line chart (equity with cash line and yield axis, cumulative returns), a
// bar chart (strategy comparison with a trade-count line, yearly drawdowns)
// or a candle chart of one stock with its buys and sells, indicator curves,
// an indicator sub-pane, a crosshair and a floating read-out.
//
// Data arrives only through `set_data`, `set_candle_bars` and `clear_chart`
// plus the K-line context setters; each entry replaces the containers, drops
// the hover state and schedules one repaint. The candle chart zooms with the
// wheel (10 to 300 candles), pans by dragging, and when the cursor rests
// 280 ms on the body of a traded candle emits `minuteRequested` with the
// candle's global index (its position in `cbars`); leaving the body emits
// `minuteHidden`. A left click on a visible popup's period button emits
// `freqPicked`. Painting never throws out of the paint event: a failure ends
// the pass silently and what was drawn stays. GUI thread only.
#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include "Calendar/backtest/bt_canvas_types.h"
#include "Calendar/backtest/bt_intraday_bars.h"
#include "Calendar/backtest/bt_line_bar_layout.h"
#include "bt_core/bar_record.h"
#include "bt_core/indicator_display.h"

class QFontMetrics;
class QPainter;
class QTimer;

namespace brindle {

class BtMinutePopupPort;

class BtCanvas : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BtCanvas)
public:
    using Ohlc = std::array<std::optional<double>, 4>;     // open, high, low, close
    template <typename T> using PerBar = std::map<int, T>; // keyed by global bar index

    explicit BtCanvas(QWidget* parent = nullptr);
    ~BtCanvas() override;

    // Line or bar chart (`mode` Line or Bar).
    void set_data(BtChartMode mode, QStringList dates, BtValues yvals, BtLineBarOptions options = {});
    // The bars of one stock, oldest first, and its trades in execution order;
    // the window opens on the newest max(10, min(300, n)) bars.
    void set_candle_bars(bt::BarList bars, const std::vector<BtTradeRow>& trades, const QString& title = {});
    // No chart; `msg` is shown centred (and as the heading).
    void clear_chart(const QString& msg = {});

    // K-line context, set by the K-line view around `set_candle_bars`.
    void set_stock_code(const QString& code) { stock_code_ = code; }
    void set_stock_name(const QString& name) { stock_name_ = name; }
    void set_gran(const QString& gran) { gran_ = gran; }
    void set_intraday_map(BtIntradayBars by_day) { intraday_map_ = std::move(by_day); }
    // Puts `by_day` in and hands back the minute bars held before.
    BtIntradayBars exchange_intraday_map(BtIntradayBars by_day)
    {
        return std::exchange(intraday_map_, std::move(by_day));
    }
    // The heading, for a stock whose name arrives after its candles.
    void set_title(const QString& title);
    void set_ind_data(std::optional<bt::IndicatorDisplaySeries> ind);
    void set_allow_minute(bool allow) { allow_minute_ = allow; }
    // The popup the controller last showed for this canvas, or null. A popup
    // that is a QObject is watched, so a deleted one is never called.
    void set_popup_ref(BtMinutePopupPort* popup);

    BtChartMode mode() const { return mode_; }
    const QString& title() const { return title_; }
    const QStringList& dates() const { return dates_; }
    const BtValues& yvals() const { return yvals_; }
    const BtValues& extra() const { return extra_; }
    const BtValues& line2() const { return line2_; }
    const std::vector<BtBarMeta>& bar_meta() const { return bar_meta_; }
    const BtValues& right_series() const { return right_series_; }

    const bt::BarList& cbars() const { return cbars_; }
    const std::vector<Ohlc>& ohlc() const { return ohlc_; }
    const PerBar<std::vector<CandleTradeEntry>>& buy_trades() const { return buy_trades_; }
    const PerBar<std::vector<CandleTradeEntry>>& sell_trades() const { return sell_trades_; }
    const PerBar<std::vector<int>>& buy_intraday() const { return buy_intraday_; }
    const PerBar<std::vector<int>>& sell_intraday() const { return sell_intraday_; }
    const PerBar<QStringList>& buy_trade_dt() const { return buy_trade_dt_; }
    const PerBar<QStringList>& sell_trade_dt() const { return sell_trade_dt_; }
    const PerBar<double>& buy_shares() const { return buy_shares_; }
    const PerBar<double>& sell_shares() const { return sell_shares_; }

    const QString& stock_code() const { return stock_code_; }
    const QString& stock_name() const { return stock_name_; }
    const QString& gran() const { return gran_; }
    const BtIntradayBars& intraday_map() const { return intraday_map_; }
    const std::optional<bt::IndicatorDisplaySeries>& ind_data() const { return ind_data_; }
    bool allow_minute() const { return allow_minute_; }

    // Visible window of the candle chart: `view_n` candles ending `view_off`
    // candles before the newest.
    int view_n() const { return view_n_; }
    int view_off() const { return view_off_; }
    void set_view(int view_n, int view_off);

    // Geometry and hover state of the last paint and mouse move.
    std::optional<QRect> plot() const { return plot_; }
    std::optional<QRect> full_plot() const { return full_plot_; }
    std::optional<QRect> ind_rect() const { return ind_rect_; }
    std::optional<std::pair<double, double>> y_range() const;
    const std::vector<std::pair<int, BtBodyRect>>& body_rects() const { return body_rects_; }
    std::optional<int> hover() const { return hover_; }
    std::optional<int> hover_body() const { return hover_body_; }
    // The rest on a body is still being timed; its end may ask for minutes.
    bool minute_rest_pending() const;
    std::optional<QRect> last_panel_rect() const { return last_panel_rect_; }
    bool is_panning() const { return is_panning_; }

    // The read-out of candle gi as the crosshair panel shows it: date, high,
    // low and close with their changes, oscillator values, trades in
    // execution order, traded volume and the minute hint. Empty past the end.
    std::vector<std::pair<QString, QColor>> readout_lines(int gi) const;

    // Where a line or bar chart of the current data goes in this widget,
    // its texts measured by `fm`.
    BtLineBarLayout line_bar_layout(const QFontMetrics& fm) const;

    // The global index of the candle under widget x, or nullopt.
    std::optional<int> _global_idx_at(int x) const;
    // The global index of the traded candle whose body holds the point.
    std::optional<int> _body_hit_at(std::optional<int> x, std::optional<int> y) const;

signals:
    void minuteRequested(int global_index);
    void minuteHidden();
    void freqPicked(const QString& period);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void _update_hover_body(std::optional<int> x, std::optional<int> y);
    void _reset_hover();
    void _on_hover_dwell();
    void _apply_pan_delta(int dx);
    void _clear_candle_maps();
    void _take_trade(const BtTradeRow& row, double& running_pos, int& seq);
    bool _popup_forwarded_click(QMouseEvent* event);

    // Painting (bt_canvas_paint.cpp, bt_canvas_candles.cpp, bt_canvas_readout.cpp).
    void _paint_line_bar(QPainter& p, const BtLineBarLayout& layout);
    void _paint_bar_overlay(QPainter& p, const QRect& plot, int n, double bw);
    void _paint_line_overlay(QPainter& p, const QRect& plot, int n, double step);
    void _draw_value_box(QPainter& p, const QStringList& lines, double bx, double by, const QColor& border);
    QRect _split_plot_for_indicator(const QRect& plot);
    void _paint_candles(QPainter& p, const QRect& plot);
    void _paint_overlay_curves(QPainter& p, const QRect& area, int start, int nn, double cw, double lo, double hi);
    void _paint_indicator_pane_unguarded(QPainter& p);
    void _paint_indicator_pane(QPainter& p);
    void _draw_crosshair(QPainter& p, const QRect& plot, double cx, int gi);
    void _draw_info_panel(QPainter& p, const QRect& plot, const std::vector<std::pair<QString, QColor>>& lines,
                          std::optional<QPoint> anchor);

    // Chart content.
    BtChartMode mode_ = BtChartMode::None;
    QString title_;
    QStringList dates_;
    BtValues yvals_;
    BtValues extra_;
    BtValues line2_;
    std::vector<BtBarMeta> bar_meta_;
    BtValues right_series_;

    // Candle content.
    bt::BarList cbars_;
    std::vector<Ohlc> ohlc_;
    PerBar<std::vector<CandleTradeEntry>> buy_trades_;
    PerBar<std::vector<CandleTradeEntry>> sell_trades_;
    PerBar<std::vector<int>> buy_intraday_;
    PerBar<std::vector<int>> sell_intraday_;
    PerBar<QStringList> buy_trade_dt_;
    PerBar<QStringList> sell_trade_dt_;
    PerBar<double> buy_shares_;
    PerBar<double> sell_shares_;

    int view_n_ = 60;
    int view_off_ = 0;

    // K-line context.
    QString stock_code_;
    QString stock_name_;
    QString gran_;
    BtIntradayBars intraday_map_;
    std::optional<bt::IndicatorDisplaySeries> ind_data_;
    bool allow_minute_ = true;

    // Geometry, hover and drag state.
    std::optional<QRect> plot_;
    std::optional<QRect> full_plot_;
    std::optional<QRect> ind_rect_;
    std::optional<double> y_lo_;
    std::optional<double> y_hi_;
    std::vector<std::pair<int, BtBodyRect>> body_rects_;
    std::optional<int> hover_;
    std::optional<int> cursor_x_;
    std::optional<int> cursor_y_;
    std::optional<QRect> last_panel_rect_;
    std::optional<int> hover_body_;
    QTimer* hover_timer_ = nullptr;
    std::optional<int> pan_start_x_;
    int pan_start_off_ = 0;
    bool is_panning_ = false;
    BtMinutePopupPort* popup_ref_ = nullptr;
    QPointer<QObject> popup_guard_;
    bool popup_is_qobject_ = false;
};

} // namespace brindle
