#pragma once
// The hover chart window of the quote page: one frameless, top-most tool
// window that shows an instrument's intraday chart or its K-lines in seven
// periods, with a crosshair, drag-panning and wheel zoom. Built once with
// the page, then only filled, shown and hidden. Data comes from the page's
// caches (fresh under 600 s) or from the window's one resident worker; an
// answer or failure that is not for the latest request is dropped.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

#include "market/market_chart_model.h"
#include "market/market_chart_style.h"
#include "market/market_chart_worker.h"
#include "market/market_minute_painter.h"
#include "market/market_net_worker.h"
#include "Calendar/core/widgets/chart_canvas.h"

class QLabel;
class QPushButton;
class QTimer;

namespace brindle {

using KlineCache = std::map<QString, std::pair<KlineRows, double>>; // rows and wall time

// What the window needs of the page and the main window.
struct MarketChartHost {
    std::function<QRect()> owner_geometry;             // the main window, screen coordinates
    std::function<std::optional<QRect>()> screen_area; // available area of the primary screen
    std::function<QString(const char* key, const char* fallback)> setting_text;
    std::function<double()> wall_now;
    std::function<void(const QString&)> log_err;
    SparkMap* sparks = nullptr;   // the page's intraday cache
    KlineCache* klines = nullptr; // the page's day K-line cache
    MarketChartFetch fetch = MarketChartFetch::standard();
};

class MarketChartWindow : public QWidget, public ChartCanvasOwner {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarketChartWindow)
public:
    static const std::vector<std::pair<QString, QString>>& periods();

    explicit MarketChartWindow(MarketChartHost host);
    ~MarketChartWindow() override;

    // Callbacks of the page for the pointer entering and leaving the window.
    void set_on_enter(std::function<void()> f) { on_enter_ = std::move(f); }
    void set_on_leave(std::function<void()> f) { on_leave_ = std::move(f); }

    void show_chart(const QString& mode, const QString& code, const QString& name,
                    std::optional<SparkEntry> data = std::nullopt, const QString& period = QStringLiteral("day"));
    void set_period(const QString& period);
    void center_on(const QRect& owner);
    void redraw();
    // Stops the worker and waits up to `wait_ms`, then lets go of it: one
    // that ended is deleted at once; one still running (the answer is then
    // false) is never destroyed while it runs but once it has ended. A window
    // that never fetched has no worker and starts none.
    bool stop_worker(int wait_ms);
    MarketChartWorker* worker() const { return worker_; }

    // State, read by tests and the page.
    const QString& mode() const { return mode_; }
    const QString& code() const { return code_; }
    const QString& name() const { return name_; }
    const QString& period() const { return period_; }
    int count() const { return count_; }
    int pan() const { return pan_; }
    int cross_idx() const { return cross_idx_; }
    std::optional<int> cross_y() const { return cross_y_; }
    const std::optional<KlineLayout>& kl_layout() const { return kl_layout_; }
    const std::optional<IntradayLayout>& mn_layout() const { return mn_layout_; }
    ChartCanvas* canvas() const { return canvas_; }
    QWidget* head_bar() const { return bar_; }
    QPushButton* period_button(const QString& key) const;
    QString price_text() const;
    QString pct_text() const;
    const std::optional<std::vector<IntradayPoint>>& cur_pts() const { return cur_pts_; }
    std::optional<double> cur_pre() const { return cur_pre_; }
    void set_intraday(std::vector<IntradayPoint> pts, std::optional<double> pre);
    KlineWindow kl_window();

    // ChartCanvasOwner
    void canvas_move(QMouseEvent* event) override;
    bool canvas_press(QMouseEvent* event) override;
    bool canvas_release(QMouseEvent* event) override;
    void canvas_leave() override;
    void canvas_wheel(QWheelEvent* event) override;
    void canvas_resized() override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void build_ui();
    void highlight_period();
    void reset_view();
    MarketChartWorker* chart_worker();
    void fetch(const QString& mode, const QString& period);
    void on_fetch(const MarketChartAnswer& answer);
    void on_chart_error(const MarketChartRequest& request, const QString& message);
    void defer_redraw();
    void on_redraw_timer();
    void refresh_head_info();
    ChartColors colors() const;
    void show_text(const QString& text);
    void set_rows(std::optional<KlineRows> rows);

    MarketChartHost host_;
    std::function<void()> on_enter_;
    std::function<void()> on_leave_;
    QString mode_;
    QString code_;
    QString name_;
    QString period_ = QStringLiteral("day");
    int count_ = 60;
    int max_count_ = 300;
    int cross_idx_ = -1;
    std::optional<int> cross_y_;
    int pan_ = 0;
    bool drag_active_ = false;
    int drag_x0_ = 0;
    int drag_pan0_ = 0;
    double drag_slot_ = 0.0;
    bool drag_moved_ = false;
    std::optional<KlineRows> cur_rows_;
    std::optional<std::vector<IntradayPoint>> cur_pts_;
    std::optional<double> cur_pre_;
    std::optional<KlineLayout> kl_layout_;
    // The K-line chart without crosshair, for the window, size and colours of the key.
    std::optional<QImage> kl_base_;
    std::tuple<int, int, QSize, QColor, QColor, QColor> kl_base_key_;
    std::optional<IntradayLayout> mn_layout_;
    std::vector<std::optional<int>> mn_els_;
    // The intraday chart without crosshair and what it worked out, for the
    // points held now and the size and colours of the key.
    std::optional<QImage> mn_base_;
    MinuteChartScene mn_scene_;
    std::tuple<QSize, QColor, QColor, QColor, QColor> mn_base_key_;
    // The chart the window shows now; answers for anything else are dropped.
    MarketChartRequest latest_;
    KlineCache klines_period_; // keyed by code + "|" + period
    QPointer<MarketChartWorker> worker_;
    QColor canvas_text_;

    QWidget* bar_ = nullptr;
    QLabel* name_lbl_ = nullptr;
    QLabel* price_lbl_ = nullptr;
    QLabel* pct_lbl_ = nullptr;
    std::map<QString, QPushButton*> period_btns_;
    ChartCanvas* canvas_ = nullptr;
    QTimer* redraw_timer_ = nullptr;
    int redraw_pass_ = 0;
};

} // namespace brindle
