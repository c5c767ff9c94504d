#include "Calendar/backtest/bt_canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include "Calendar/backtest/bt_canvas_format.h"
#include "Calendar/backtest/bt_minute_popup_port.h"

namespace brindle {

namespace bt_canvas_entry {

// The producers' layouts by row length: where direction, price, shares,
// intraday position and time stamp sit (-1: not carried).
struct TradeLayout {
    int dir = -1;
    int price = -1;
    int shares = -1;
    int intraday = -1;
    int stamp = -1;
};

TradeLayout layout_for_length(std::size_t n)
{
    if (n >= 9)
        return {3, 4, 5, -1, 8};
    if (n == 8)
        return {3, 4, 5, -1, -1};
    if (n == 7)
        return {2, 3, 4, 5, 6};
    if (n == 6)
        return {2, 3, 4, 5, -1};
    if (n == 5)
        return {2, 3, 4, -1, -1};
    if (n == 4)
        return {2, 3, -1, -1, -1};
    return {};
}

const BtTradeCell& cell_at(const BtTradeRow& row, int pos)
{
    static const BtTradeCell absent;
    return pos >= 0 && pos < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(pos)] : absent;
}

bool is_absent(const BtTradeCell& cell)
{
    return std::holds_alternative<std::monostate>(cell);
}

// Whole-number conversion: a real is cut toward zero, a text must hold a
// whole number. Throws for anything else.
long long to_whole(const BtTradeCell& cell)
{
    if (auto v = std::get_if<long long>(&cell))
        return *v;
    if (auto v = std::get_if<double>(&cell)) {
        if (!std::isfinite(*v))
            throw std::invalid_argument("not a whole number");
        return static_cast<long long>(std::trunc(*v));
    }
    if (auto v = std::get_if<std::string>(&cell)) {
        bool ok = false;
        long long n = QString::fromStdString(*v).trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    throw std::invalid_argument("not a whole number");
}

double to_real(const BtTradeCell& cell)
{
    if (auto v = std::get_if<long long>(&cell))
        return static_cast<double>(*v);
    if (auto v = std::get_if<double>(&cell))
        return *v;
    if (auto v = std::get_if<std::string>(&cell)) {
        bool ok = false;
        double d = QString::fromStdString(*v).trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    throw std::invalid_argument("not a number");
}

QString direction_of(const BtTradeCell& cell)
{
    if (auto v = std::get_if<std::string>(&cell))
        return QString::fromStdString(*v).toUpper();
    return {}; // a number or nothing is neither a buy nor a sell
}

// The time stamp as text; none, zero and empty give the empty text.
QString stamp_text(const BtTradeCell& cell)
{
    if (auto v = std::get_if<long long>(&cell))
        return *v == 0 ? QString() : QString::number(*v);
    if (auto v = std::get_if<double>(&cell)) {
        if (*v == 0.0)
            return {};
        if (std::isfinite(*v) && *v == std::trunc(*v))
            return QString::number(static_cast<long long>(*v));
        return QString::number(*v, 'g', 17);
    }
    if (auto v = std::get_if<std::string>(&cell))
        return QString::fromStdString(*v);
    return {};
}

QString date_text(std::int64_t date)
{
    return date == 0 ? QString() : QString::number(date);
}

} // namespace bt_canvas_entry

BtCanvas::BtCanvas(QWidget* parent) : QWidget(parent)
{
    hover_timer_ = new QTimer(this);
    hover_timer_->setSingleShot(true);
    hover_timer_->setInterval(280);
    connect(hover_timer_, &QTimer::timeout, this, &BtCanvas::_on_hover_dwell);
    setMinimumSize(200, 180);
    setMouseTracking(true);
}

BtCanvas::~BtCanvas() = default;

void BtCanvas::clear_chart(const QString& msg)
{
    mode_ = BtChartMode::None;
    title_ = msg;
    dates_ = {};
    yvals_ = {};
    ohlc_ = {};
    cbars_ = {};
    _clear_candle_maps();
    hover_.reset();
    plot_.reset();
    extra_ = {};
    line2_ = {};
    bar_meta_ = {};
    right_series_ = {};
    ind_data_.reset();
    ind_rect_.reset();
    _reset_hover();
    update();
}

void BtCanvas::set_data(BtChartMode mode, QStringList dates, BtValues yvals, BtLineBarOptions options)
{
    mode_ = mode;
    ind_data_.reset();
    ind_rect_.reset();
    dates_ = std::move(dates);
    yvals_ = std::move(yvals);
    title_ = std::move(options.title);
    extra_ = std::move(options.extra);
    line2_ = std::move(options.line2);
    bar_meta_ = std::move(options.bar_meta);
    right_series_ = std::move(options.right_series);
    cbars_ = {};
    _clear_candle_maps();
    hover_.reset();
    plot_.reset();
    _reset_hover();
    update();
}

void BtCanvas::_clear_candle_maps()
{
    buy_shares_ = {};
    sell_shares_ = {};
    buy_trades_ = {};
    sell_trades_ = {};
    buy_intraday_ = {};
    sell_intraday_ = {};
    buy_trade_dt_ = {};
    sell_trade_dt_ = {};
    body_rects_ = {};
}

void BtCanvas::set_candle_bars(bt::BarList bars, const std::vector<BtTradeRow>& trades, const QString& title)
{
    mode_ = BtChartMode::Candle;
    cbars_ = std::move(bars);
    dates_ = {};
    ohlc_ = {};
    ohlc_.reserve(cbars_.size());
    for (const auto& bar : cbars_) {
        dates_.append(bt_canvas_entry::date_text(bar.date));
        ohlc_.push_back({bar.open.optional(), bar.high.optional(), bar.low.optional(), bar.close});
    }
    _clear_candle_maps();
    _reset_hover();
    double running_pos = 0.0;
    int seq = 0;
    for (const auto& row : trades)
        _take_trade(row, running_pos, seq);
    title_ = title;
    view_n_ = std::max(10, std::min(300, static_cast<int>(cbars_.size())));
    view_off_ = 0;
    hover_.reset();
    plot_.reset();
    update();
}

// One trade row into the per-candle maps; a row that cannot be read is
// skipped without advancing the sequence.
void BtCanvas::_take_trade(const BtTradeRow& row, double& running_pos, int& seq)
{
    using namespace bt_canvas_entry;
    if (row.empty())
        return;
    long long bar_index = 0;
    try {
        bar_index = to_whole(row[0]);
    } catch (const std::invalid_argument&) {
        return;
    }
    if (bar_index < 0 || bar_index >= static_cast<long long>(cbars_.size()))
        return;
    const TradeLayout at = layout_for_length(row.size());
    QString direction;
    std::optional<double> price;
    std::optional<double> shares;
    std::optional<int> intraday;
    try {
        direction = direction_of(cell_at(row, at.dir));
        if (!is_absent(cell_at(row, at.price)))
            price = to_real(cell_at(row, at.price));
        const BtTradeCell& sh = cell_at(row, at.shares);
        auto sh_text = std::get_if<std::string>(&sh);
        if (!is_absent(sh) && !(sh_text && sh_text->empty()))
            shares = to_real(sh);
    } catch (const std::invalid_argument&) {
        return;
    }
    if (!is_absent(cell_at(row, at.intraday))) {
        try {
            intraday = static_cast<int>(to_whole(cell_at(row, at.intraday)));
        } catch (const std::invalid_argument&) {
            intraday.reset();
        }
    }
    const QString stamp = stamp_text(cell_at(row, at.stamp));
    const int gi = static_cast<int>(bar_index);
    const bool has_shares = shares && *shares != 0.0;
    if (direction == QLatin1String("B") || direction == QLatin1String("S")) {
        const bool buy = direction == QLatin1String("B");
        if (has_shares)
            running_pos += buy ? *shares : -*shares;
        (buy ? buy_trades_ : sell_trades_)[gi].push_back({price, shares, running_pos, seq});
        (buy ? buy_intraday_ : sell_intraday_)[gi].push_back(intraday.value_or(0));
        (buy ? buy_trade_dt_ : sell_trade_dt_)[gi].append(stamp);
        if (has_shares)
            (buy ? buy_shares_ : sell_shares_)[gi] += *shares;
    }
    ++seq;
}

void BtCanvas::set_title(const QString& title)
{
    title_ = title;
    update();
}

void BtCanvas::set_ind_data(std::optional<bt::IndicatorDisplaySeries> ind)
{
    ind_data_ = std::move(ind);
    update();
}

void BtCanvas::set_popup_ref(BtMinutePopupPort* popup)
{
    popup_ref_ = popup;
    auto* object = dynamic_cast<QObject*>(popup);
    popup_is_qobject_ = object != nullptr;
    popup_guard_ = object;
}

void BtCanvas::set_view(int view_n, int view_off)
{
    view_n_ = view_n;
    view_off_ = view_off;
    update();
}

std::optional<std::pair<double, double>> BtCanvas::y_range() const
{
    if (!y_lo_ || !y_hi_)
        return std::nullopt;
    return std::make_pair(*y_lo_, *y_hi_);
}

std::optional<int> BtCanvas::_global_idx_at(int x) const
{
    if (!plot_ || ohlc_.empty())
        return std::nullopt;
    const int n = static_cast<int>(ohlc_.size());
    const int start = std::max(0, n - view_n_ - view_off_);
    const int end = n - view_off_;
    const int nn = end - start;
    if (nn <= 0 || plot_->width() <= 0)
        return std::nullopt;
    const double cw = static_cast<double>(plot_->width()) / nn;
    if (x < plot_->left() || x > plot_->right())
        return std::nullopt;
    int j = static_cast<int>(std::floor((x - plot_->left()) / cw));
    j = std::clamp(j, 0, nn - 1);
    return start + j;
}

std::optional<int> BtCanvas::_body_hit_at(std::optional<int> x, std::optional<int> y) const
{
    if (!x || !y)
        return std::nullopt;
    for (const auto& [gi, r] : body_rects_) {
        if (r.x0 <= *x && *x <= r.x1 && r.y0 <= *y && *y <= r.y1) {
            auto traded = [gi = gi](const PerBar<std::vector<CandleTradeEntry>>& side) {
                auto it = side.find(gi);
                return it != side.end() && !it->second.empty();
            };
            if (traded(buy_trades_) || traded(sell_trades_))
                return gi;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void BtCanvas::_update_hover_body(std::optional<int> x, std::optional<int> y)
{
    const std::optional<int> gi = _body_hit_at(x, y);
    if (gi == hover_body_)
        return;
    hover_body_ = gi;
    hover_timer_->stop();
    if (!gi)
        emit minuteHidden();
    else
        hover_timer_->start();
}

void BtCanvas::_reset_hover()
{
    if (!hover_body_)
        return;
    hover_body_.reset();
    hover_timer_->stop();
    emit minuteHidden();
}

bool BtCanvas::minute_rest_pending() const
{
    return hover_timer_->isActive();
}

void BtCanvas::_on_hover_dwell()
{
    if (!allow_minute_ || !hover_body_)
        return;
    emit minuteRequested(*hover_body_);
}

void BtCanvas::_apply_pan_delta(int dx)
{
    const int n = static_cast<int>(ohlc_.size());
    if (n <= 0 || view_n_ <= 0 || !plot_)
        return;
    const double cw = static_cast<double>(plot_->width()) / view_n_;
    if (cw <= 0)
        return;
    const int step = static_cast<int>(bt_round_half_even(dx / cw));
    const int max_off = std::max(0, n - view_n_);
    view_off_ = std::max(0, std::min(max_off, pan_start_off_ + step));
    hover_.reset();
    _reset_hover();
    update();
}

void BtCanvas::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    const int x = event->position().toPoint().x();
    const int y = event->position().toPoint().y();
    cursor_x_ = x;
    cursor_y_ = y;
    if (mode_ == BtChartMode::Candle && !ohlc_.empty()) {
        if (is_panning_ && pan_start_x_) {
            _apply_pan_delta(x - *pan_start_x_);
            return;
        }
        hover_ = _global_idx_at(x);
        _update_hover_body(x, y);
        update();
        return;
    }
    if (mode_ == BtChartMode::Bar && !bar_meta_.empty()) {
        hover_.reset();
        if (plot_ && !yvals_.empty()) {
            const int n = static_cast<int>(yvals_.size());
            const double bw = static_cast<double>(plot_->width()) / n;
            // Truncation toward zero: just left of the plot still selects bar 0.
            const int i = static_cast<int>((x - plot_->left()) / bw);
            if (i >= 0 && i < n)
                hover_ = i;
        }
        update();
        return;
    }
    hover_.reset();
    _update_hover_body(std::nullopt, std::nullopt);
    update();
}

bool BtCanvas::_popup_forwarded_click(QMouseEvent* event)
{
    if (!popup_ref_ || event->button() != Qt::LeftButton)
        return false;
    if (popup_is_qobject_ && popup_guard_.isNull())
        return false; // the popup is gone
    // A popup that fails to answer never stops the click: it starts a pan.
    try {
        if (!popup_ref_->isVisible())
            return false;
        const QString hit = popup_ref_->hit_test(event->globalPosition().toPoint());
        if (hit.isEmpty())
            return false;
        emit freqPicked(hit);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void BtCanvas::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (_popup_forwarded_click(event))
        return;
    if (mode_ == BtChartMode::Candle && !ohlc_.empty() && event->button() == Qt::LeftButton) {
        is_panning_ = true;
        pan_start_x_ = event->position().toPoint().x();
        pan_start_off_ = view_off_;
    }
}

void BtCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        is_panning_ = false;
        pan_start_x_.reset();
    }
}

void BtCanvas::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    is_panning_ = false;
    pan_start_x_.reset();
    if (hover_ || cursor_y_) {
        hover_.reset();
        cursor_x_.reset();
        cursor_y_.reset();
        update();
    }
    if (hover_body_) {
        hover_body_.reset();
        hover_timer_->stop();
        emit minuteHidden();
    }
}

void BtCanvas::wheelEvent(QWheelEvent* event)
{
    if (mode_ != BtChartMode::Candle || ohlc_.empty())
        return;
    const int n = static_cast<int>(ohlc_.size());
    const int delta = event->angleDelta().y();
    const int step = std::max(1, static_cast<int>(view_n_ * 0.2));
    if (delta > 0)
        view_n_ = std::max(10, view_n_ - step);
    else if (delta < 0)
        view_n_ = std::min({300, n, view_n_ + step});
    view_n_ = std::max(10, std::min(n, view_n_));
    view_off_ = std::min(view_off_, std::max(0, n - view_n_));
    _reset_hover();
    update();
    event->accept();
}

} // namespace brindle

#include "moc_bt_canvas.cpp"
