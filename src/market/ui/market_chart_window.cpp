#include "market/ui/market_chart_window.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

#include "Calendar/core/delete_once_ended.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "market/market_chart_geometry.h"
#include "market/market_kline_painter.h"

namespace brindle {

namespace {

constexpr double MARKET_CHART_FRESH_S = 600;
const char* const MARKET_CHART_STALE_TIP = "⚠ 行情数据源暂时不可用，当前显示上一次成功获取的分时数据";

QString failure_text(const QString& lead, const QString& cause)
{
    return cause.isEmpty() ? lead : lead + QStringLiteral("：") + cause;
}

QString chart_window_period_key(const QString& code, const QString& period)
{
    return code + QLatin1Char('|') + period;
}

} // namespace

const std::vector<std::pair<QString, QString>>& MarketChartWindow::periods()
{
    static const std::vector<std::pair<QString, QString>> rows{{"m5", "5分"},   {"m15", "15分"}, {"m30", "30分"},
                                                               {"m60", "60分"}, {"day", "日"},   {"week", "周"},
                                                               {"month", "月"}};
    return rows;
}

MarketChartWindow::MarketChartWindow(MarketChartHost host)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint | Qt::Tool),
      host_(std::move(host))
{
    canvas_text_ = market_canvas_text_color(host_.setting_text("text_color", "#333333"));
    build_ui();
}

MarketChartWindow::~MarketChartWindow()
{
    stop_worker(2000);
}

void MarketChartWindow::build_ui()
{
    set_widget_style_sheet(this, QStringLiteral("background-color:#ffffff; border:1px solid #cccccc;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);

    bar_ = new QWidget(this);
    auto* bar_layout = new QHBoxLayout(bar_);
    bar_layout->setContentsMargins(0, 0, 0, 0);
    bar_layout->setSpacing(8);
    const QString label_sheet = QStringLiteral("color:%1; background-color:transparent;").arg(canvas_text_.name());
    for (QLabel** lbl : {&name_lbl_, &price_lbl_, &pct_lbl_}) {
        *lbl = new QLabel(QString(), bar_);
        (*lbl)->setFont(market_chart_font(9));
        set_widget_style_sheet(*lbl, label_sheet);
        bar_layout->addWidget(*lbl);
    }
    bar_layout->addSpacing(10);
    bar_layout->addStretch(1);
    for (const auto& [key, label] : periods()) {
        auto* b = new QPushButton(label, bar_);
        b->setFixedSize(54, 30);
        b->setFont(market_chart_font(9));
        b->setCheckable(true);
        set_widget_style_sheet(
            b,
            QStringLiteral("QPushButton{ border:1px solid #aaa; border-radius:4px; background:#f5f5f5; color:#000000; "
                           "padding:0; } "
                           "QPushButton:checked{ background:#4a86ff; color:#fff; border-color:#4a86ff; }"));
        connect(b, &QPushButton::clicked, this,
                safe_slot(QStringLiteral("MarketChartWindow.set_period"), [this, k = key] { set_period(k); }));
        period_btns_[key] = b;
        bar_layout->addWidget(b);
    }
    bar_->hide();
    layout->addWidget(bar_);

    canvas_ = new ChartCanvas(this, this);
    // The pixmap must not dictate the layout: the canvas takes the room it gets.
    canvas_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    canvas_->setMinimumSize(200, 150);
    layout->addWidget(canvas_, 1);

    redraw_timer_ = new QTimer(this);
    redraw_timer_->setSingleShot(true);
    connect(redraw_timer_, &QTimer::timeout, this,
            safe_slot(QStringLiteral("MarketChartWindow._on_redraw_timer"), [this] { on_redraw_timer(); }));
}

QPushButton* MarketChartWindow::period_button(const QString& key) const
{
    const auto it = period_btns_.find(key);
    return it == period_btns_.end() ? nullptr : it->second;
}

QString MarketChartWindow::price_text() const
{
    return price_lbl_->text();
}

QString MarketChartWindow::pct_text() const
{
    return pct_lbl_->text();
}

ChartColors MarketChartWindow::colors() const
{
    ChartColors c;
    c.up = QColor::fromString(host_.setting_text("up_color", "#e53935"));
    c.down = QColor::fromString(host_.setting_text("down_color", "#2e7d32"));
    if (!c.up.isValid())
        c.up = QColor(QStringLiteral("#e53935"));
    if (!c.down.isValid())
        c.down = QColor(QStringLiteral("#2e7d32"));
    // Every text of the chart is on its white canvas: a light text colour
    // chosen for a dark table would leave scales and axes unreadable there.
    c.title = market_canvas_text_color(host_.setting_text("text_color", "#333333"));
    c.txt = c.title;
    return c;
}

void MarketChartWindow::center_on(const QRect& owner)
{
    const std::optional<QRect> area = host_.screen_area ? host_.screen_area() : std::nullopt;
    const QSize size = market_chart_size(owner.size(), area);
    resize(size);
    move(market_chart_centre(owner, size, area));
}

void MarketChartWindow::reset_view()
{
    count_ = 60;
    pan_ = 0;
    drag_active_ = false;
    cross_idx_ = -1;
    cross_y_.reset();
}

void MarketChartWindow::show_text(const QString& text)
{
    canvas_->setPixmap(QPixmap());
    canvas_->setText(text);
}

void MarketChartWindow::show_chart(const QString& mode, const QString& code, const QString& name,
                                   std::optional<SparkEntry> data, const QString& period)
{
    mode_ = mode;
    code_ = code;
    name_ = name;
    period_ = mode == QLatin1String("kline") ? period : QStringLiteral("day");
    latest_ = {mode_ == QLatin1String("minute") ? mode_ : QStringLiteral("kline"), code_, period_};
    reset_view();
    name_lbl_->setText(name);
    center_on(host_.owner_geometry ? host_.owner_geometry() : QRect(0, 0, 1000, 700));
    if (mode_ == QLatin1String("minute")) {
        bar_->hide();
        canvas_->setCursor(Qt::ArrowCursor);
        if (data && !data->pts.empty()) {
            set_intraday(std::move(data->pts), data->pre);
            redraw();
            show();
            raise();
            return;
        }
        cur_pts_.reset();
        mn_base_.reset();
        show_text(QStringLiteral("加载中…"));
        show();
        raise();
        defer_redraw();
        fetch(QStringLiteral("minute"), QStringLiteral("day"));
        return;
    }
    bar_->show();
    highlight_period();
    canvas_->setCursor(Qt::OpenHandCursor);
    const auto it = host_.klines ? host_.klines->find(code_) : KlineCache::iterator();
    if (host_.klines && it != host_.klines->end() && host_.wall_now() - it->second.second < MARKET_CHART_FRESH_S
        && period_ == QLatin1String("day")) {
        set_rows(it->second.first);
        redraw();
        show();
        raise();
        defer_redraw();
        return;
    }
    set_rows(std::nullopt);
    show_text(QStringLiteral("加载中…"));
    show();
    raise();
    fetch(QStringLiteral("kline"), period_);
}

void MarketChartWindow::set_period(const QString& period)
{
    if (mode_ != QLatin1String("kline"))
        return;
    period_ = period;
    latest_ = {QStringLiteral("kline"), code_, period_};
    highlight_period();
    reset_view();
    const auto it = klines_period_.find(chart_window_period_key(code_, period_));
    if (it != klines_period_.end() && host_.wall_now() - it->second.second < MARKET_CHART_FRESH_S) {
        set_rows(it->second.first);
        redraw();
        return;
    }
    set_rows(std::nullopt);
    show_text(QStringLiteral("加载中…"));
    fetch(QStringLiteral("kline"), period_);
}

void MarketChartWindow::highlight_period()
{
    for (const auto& [key, b] : period_btns_)
        b->setChecked(key == period_);
}

MarketChartWorker* MarketChartWindow::chart_worker()
{
    if (worker_ && worker_->isRunning())
        return worker_;
    if (worker_) {
        // It has ended (its finished signal may still be on its way out), and
        // only the window holds it.
        worker_->wait();
        delete worker_.data();
    }
    auto* w = new MarketChartWorker(host_.fetch, this);
    connect(
        w, &MarketChartWorker::data_ready, this,
        safe_slot(QStringLiteral("MarketChartWindow._on_fetch"), [this](const MarketChartAnswer& a) { on_fetch(a); }));
    connect(w, &MarketChartWorker::error_occurred, this,
            safe_slot(QStringLiteral("MarketChartWindow._on_chart_error"),
                      [this](const MarketChartRequest& r, const QString& m) { on_chart_error(r, m); }));
    worker_ = w;
    start_thread(w);
    return w;
}

void MarketChartWindow::fetch(const QString& mode, const QString& period)
{
    chart_worker()->submit({mode, code_, period.isEmpty() ? QStringLiteral("day") : period, 300});
}

bool MarketChartWindow::stop_worker(int wait_ms)
{
    if (!worker_)
        return true;
    // Stopped, the worker is done with and answers the window no more: the
    // next fetch makes a new one.
    MarketChartWorker* w = worker_.data();
    worker_ = nullptr;
    disconnect(w, nullptr, this, nullptr);
    w->stop();
    if (delete_after_wait(w, wait_ms))
        return true;
    if (host_.log_err)
        host_.log_err(QStringLiteral("chart worker still running at shutdown"));
    return false;
}

void MarketChartWindow::on_fetch(const MarketChartAnswer& answer)
{
    const MarketChartRequest& req = answer.request;
    if (!req.same_chart(latest_))
        return; // a late answer for a chart no longer shown
    const double now = host_.wall_now();
    if (req.mode == QLatin1String("minute")) {
        if (answer.minute && !answer.minute->pts.empty()) {
            if (host_.sparks)
                (*host_.sparks)[req.code] = SparkEntry{answer.minute->pre, answer.minute->pts, now};
            set_intraday(answer.minute->pts, answer.minute->pre);
            redraw();
            canvas_->setToolTip(answer.minute->stale ? QString::fromUtf8(MARKET_CHART_STALE_TIP) : QString());
        } else {
            show_text(failure_text(QStringLiteral("分时图加载失败"), answer.cause));
        }
        return;
    }
    if (answer.rows && !answer.rows->empty()) {
        klines_period_[chart_window_period_key(req.code, req.period)] = {*answer.rows, now};
        if (req.period == QLatin1String("day") && host_.klines)
            (*host_.klines)[req.code] = {*answer.rows, now};
        set_rows(*answer.rows);
        redraw();
    } else {
        show_text(failure_text(QStringLiteral("K线加载失败"), answer.cause));
    }
}

void MarketChartWindow::on_chart_error(const MarketChartRequest& request, const QString& message)
{
    if (!request.same_chart(latest_))
        return;
    show_text(QStringLiteral("加载失败：") + (message.isEmpty() ? QStringLiteral("未知错误") : message));
    if (host_.log_err)
        host_.log_err(QStringLiteral("chart %1 %2: %3").arg(mode_, code_, message));
}

void MarketChartWindow::set_rows(std::optional<KlineRows> rows)
{
    cur_rows_ = std::move(rows);
    kl_base_.reset();
}

void MarketChartWindow::set_intraday(std::vector<IntradayPoint> pts, std::optional<double> pre)
{
    cur_pts_ = std::move(pts);
    cur_pre_ = pre;
    mn_base_.reset();
}

KlineWindow MarketChartWindow::kl_window()
{
    const int n = cur_rows_ ? static_cast<int>(cur_rows_->size()) : 0;
    const KlineWindow w = market_kl_window(n, count_, max_count_, pan_);
    if (n > 0)
        pan_ = w.pan;
    return w;
}

void MarketChartWindow::refresh_head_info()
{
    const KlineWindow w = kl_window();
    if (w.len <= 0)
        return;
    const double base = (*cur_rows_)[static_cast<size_t>(w.off)].close;
    const double last = (*cur_rows_)[static_cast<size_t>(w.off + w.len - 1)].close;
    if (!std::isfinite(base) || !std::isfinite(last))
        return;
    price_lbl_->setText(QString::asprintf("%.2f", last));
    pct_lbl_->setText(base != 0 ? market_fmt_pct((last - base) / base * 100) : QString());
}

void MarketChartWindow::redraw()
{
    const int cw = canvas_->width();
    const int ch = canvas_->height();
    std::optional<QImage> img;
    if (mode_ == QLatin1String("minute")) {
        if (!cur_pts_ || cur_pts_->empty())
            return;
        const MinuteChartInput in{&*cur_pts_, cur_pre_, name_, code_, cross_idx_, cross_y_, colors()};
        const QSize size(cw > 0 ? cw : 480, ch > 0 ? ch : 300);
        // As for the K-lines: a crosshair move draws only the crosshair again.
        const auto key = std::tuple(size, in.colors.up, in.colors.down, in.colors.txt, in.colors.title);
        if (!mn_base_ || mn_base_key_ != key) {
            MinuteChartScene scene;
            mn_base_ = market_paint_minute_base(in, size.width(), size.height(), &scene);
            if (!mn_base_)
                return;
            mn_scene_ = std::move(scene);
            mn_layout_ = mn_scene_.layout;
            mn_els_ = mn_scene_.els;
            mn_base_key_ = key;
        }
        img = *mn_base_;
        market_paint_minute_crosshair(*img, in, mn_scene_);
    } else {
        if (!cur_rows_ || cur_rows_->empty())
            return;
        refresh_head_info();
        const KlineChartInput in{&*cur_rows_, kl_window(), cross_idx_, cross_y_, colors()};
        const QSize size(cw > 0 ? cw : 480, ch > 0 ? ch : 320);
        // A crosshair move keeps the rows, window, size and colours: only the
        // crosshair is drawn again, over the kept chart.
        if (!kl_base_
            || kl_base_key_
                != std::tuple(in.window.off, in.window.len, size, in.colors.up, in.colors.down, in.colors.txt)) {
            KlineChartScene scene;
            kl_base_ = market_paint_kline_base(in, size.width(), size.height(), &scene);
            if (!kl_base_)
                return;
            kl_layout_ = scene.layout;
            kl_base_key_ = {in.window.off, in.window.len, size, in.colors.up, in.colors.down, in.colors.txt};
        }
        img = *kl_base_;
        KlineChartScene scene;
        scene.layout = *kl_layout_;
        market_paint_kline_crosshair(*img, in, scene);
    }
    if (!img)
        return;
    canvas_->setPixmap(QPixmap::fromImage(std::move(*img)));
    canvas_->repaint();
}

void MarketChartWindow::defer_redraw()
{
    redraw_pass_ = 1;
    redraw_timer_->start(0);
}

void MarketChartWindow::on_redraw_timer()
{
    redraw();
    if (redraw_pass_ < 2) {
        ++redraw_pass_;
        redraw_timer_->start(40);
    }
}

void MarketChartWindow::canvas_move(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (drag_active_ && mode_ == QLatin1String("kline")) {
        const int total = cur_rows_ ? static_cast<int>(cur_rows_->size()) : 0;
        const DragStep step = market_drag_pan(pos.x(), drag_x0_, drag_pan0_, drag_slot_, total, count_, max_count_);
        if (step.bars != 0)
            drag_moved_ = true;
        if (step.pan != pan_) {
            pan_ = step.pan;
            redraw();
        }
        return;
    }
    if (mode_ == QLatin1String("kline")) {
        if (!cur_rows_ || cur_rows_->empty() || !kl_layout_)
            return;
        cross_idx_ = market_kl_cross_index(pos.x(), *kl_layout_);
        cross_y_ = pos.y();
        redraw();
    } else if (mode_ == QLatin1String("minute")) {
        if (!mn_layout_ || mn_els_.empty() || !cur_pts_ || cur_pts_->empty())
            return;
        const std::optional<int> idx = market_minute_cross_index(pos.x(), *mn_layout_, mn_els_);
        if (!idx)
            return;
        cross_idx_ = *idx;
        cross_y_ = pos.y();
        redraw();
    }
}

bool MarketChartWindow::canvas_press(QMouseEvent* event)
{
    if (mode_ != QLatin1String("kline") || !cur_rows_ || cur_rows_->empty() || event->button() != Qt::LeftButton)
        return false;
    drag_slot_ = kl_layout_ && kl_layout_->n != 0 ? static_cast<double>(kl_layout_->chartW) / kl_layout_->n : 0.0;
    drag_active_ = true;
    drag_x0_ = event->position().toPoint().x();
    drag_pan0_ = pan_;
    drag_moved_ = false;
    cross_idx_ = -1;
    cross_y_.reset();
    canvas_->setCursor(Qt::ClosedHandCursor);
    event->accept();
    return true;
}

bool MarketChartWindow::canvas_release(QMouseEvent* event)
{
    if (!drag_active_)
        return false;
    drag_active_ = false;
    canvas_->setCursor(mode_ == QLatin1String("kline") ? Qt::OpenHandCursor : Qt::ArrowCursor);
    if (drag_moved_) {
        drag_moved_ = false;
        redraw();
    }
    event->accept();
    return true;
}

void MarketChartWindow::canvas_leave()
{
    if ((mode_ == QLatin1String("kline") || mode_ == QLatin1String("minute")) && (cross_idx_ != -1 || cross_y_)) {
        cross_idx_ = -1;
        cross_y_.reset();
        redraw();
    }
}

void MarketChartWindow::canvas_wheel(QWheelEvent* event)
{
    if (mode_ != QLatin1String("kline"))
        return;
    count_ = market_wheel_count(count_, event->angleDelta().y(), max_count_);
    cross_idx_ = -1;
    cross_y_.reset();
    redraw();
}

void MarketChartWindow::canvas_resized()
{
    redraw();
}

void MarketChartWindow::enterEvent(QEnterEvent* event)
{
    if (on_enter_)
        on_enter_();
    QWidget::enterEvent(event);
}

void MarketChartWindow::leaveEvent(QEvent* event)
{
    if (on_leave_)
        on_leave_();
    QWidget::leaveEvent(event);
}

} // namespace brindle

#include "moc_market_chart_window.cpp"
