#include "Calendar/backtest/bt_minute_popup.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "Calendar/backtest/minute_chart_painter.h"
#include "Calendar/backtest/minute_trade_placement.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/widget_style_sheet.h"

namespace brindle {

namespace bt_minute_popup {

const char* const BUTTON_QSS =
    "QPushButton{ border:1px solid #aaa; border-radius:4px; background:#f5f5f5; padding:0; font-size:13px; } "
    "QPushButton:checked{ background:#4a86ff; color:#fff; border-color:#4a86ff; } "
    "QPushButton:disabled{ color:#bbbbbb; border-color:#dddddd; background:#f5f5f5; }";

QString name_qss()
{
    return QStringLiteral("font-weight:bold; font-size:15px; color:%1; background-color:transparent;")
        .arg(QColor(QStringLiteral("#333333")).name());
}

// The popup's own callbacks must never break its event handling.
void call_guarded(const std::function<void()>& f)
{
    if (!f)
        return;
    try {
        f();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("call_guarded"));
    }
}

} // namespace bt_minute_popup

BtMinutePopup::BtMinutePopup(QWidget*) : QWidget(nullptr)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint | Qt::Tool);
    _build_ui();
    redraw_timer_ = new QTimer(this);
    redraw_timer_->setSingleShot(true);
    connect(redraw_timer_, &QTimer::timeout, this, [this] { _on_redraw_timer(); });
}

QString BtMinutePopup::period_label(const QString& key)
{
    if (key == QLatin1String("1m"))
        return QStringLiteral("1分");
    if (key == QLatin1String("5m"))
        return QStringLiteral("5分");
    if (key == QLatin1String("30m"))
        return QStringLiteral("30分");
    return {};
}

void BtMinutePopup::_build_ui()
{
    // The frame belongs to the window alone: unscoped, the border would box
    // every header label and the chart as well.
    setObjectName(QStringLiteral("btMinutePopup"));
    setAttribute(Qt::WA_StyledBackground, true);
    set_widget_style_sheet(this, QStringLiteral("#btMinutePopup{background-color:#ffffff; border:1px solid #cccccc;}"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    bar_ = new QWidget(this);
    auto* header = new QHBoxLayout(bar_);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    for (QLabel** label : {&name_lbl_, &price_lbl_, &pct_lbl_}) {
        *label = new QLabel(bar_);
        set_widget_style_sheet(*label, bt_minute_popup::name_qss());
        header->addWidget(*label);
    }
    header->addSpacing(10);
    header->addStretch(1);
    for (const QString& key : minute_period_order()) {
        auto* button = new QPushButton(period_label(key), bar_);
        button->setFixedSize(54, 30);
        button->setCheckable(true);
        set_widget_style_sheet(button, QString::fromLatin1(bt_minute_popup::BUTTON_QSS));
        connect(button, &QPushButton::clicked, this, [this, key] { _on_pick(key); });
        header->addWidget(button);
        period_btns_[key] = button;
    }
    layout->addWidget(bar_, 0);
    canvas_ = new ChartCanvas(this, this);
    // The pixmap must not become the window's minimum size.
    canvas_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    canvas_->setMinimumSize(200, 150);
    layout->addWidget(canvas_, 1);
}

QPushButton* BtMinutePopup::period_button(const QString& key) const
{
    const auto it = period_btns_.find(key);
    return it == period_btns_.end() ? nullptr : it->second;
}

void BtMinutePopup::set_candle(const QString& name, const QString& code, const QString& date8, const QString& freq,
                               const bt::BarList& bars, const std::vector<PopupTrade>& trades,
                               std::optional<double> pre, const PeriodAvail& avail)
{
    name_ = name;
    code_ = code;
    date_ = date8 == QLatin1String("0") ? QString() : date8;
    freq_ = freq.isEmpty() ? QStringLiteral("1m") : freq;
    if (!avail.empty())
        avail_ = avail;
    chart_.pre = pre;
    chart_.bars = bars;
    std::stable_sort(chart_.bars.begin(), chart_.bars.end(), [](const bt::BarRecord& a, const bt::BarRecord& b) {
        return bar_date_digits(a) < bar_date_digits(b);
    });
    chart_.trades = trades;
    chart_.idx_valid = false;
    msg_ = chart_.bars.empty() ? QStringLiteral("该交易日无分钟数据") : QString();
    chart_.clear_cross();
    chart_.max_count = std::max(10, int(chart_.bars.size()));
    chart_.count = chart_.max_count;
    chart_.off = 0;
    chart_.panning = false;
    chart_.pan_start_x.reset();
    _sync_header();
    _redraw();
}

void BtMinutePopup::loading()
{
    chart_.bars.clear();
    chart_.trades.clear();
    msg_ = QStringLiteral("分钟数据加载中…");
    chart_.clear_cross();
    _sync_header();
    _redraw();
}

void BtMinutePopup::_sync_header()
{
    const QString day =
        date_.size() == 8 ? QStringLiteral("%1-%2-%3").arg(date_.left(4), date_.mid(4, 2), date_.mid(6, 2)) : date_;
    name_lbl_->setText(QStringLiteral("%1  %2").arg(name_.isEmpty() ? code_ : name_, day));
    std::optional<double> last;
    if (!chart_.bars.empty() && std::isfinite(chart_.bars.back().close))
        last = chart_.bars.back().close;
    if (!last) {
        price_lbl_->setText(QString());
        pct_lbl_->setText(QString());
    } else {
        price_lbl_->setText(QString::asprintf("%.2f", *last));
        if (chart_.pre && *chart_.pre != 0.0 && std::isfinite(*chart_.pre))
            pct_lbl_->setText(QString::asprintf("%+.2f%%", (*last - *chart_.pre) / *chart_.pre * 100.0));
        else
            pct_lbl_->setText(QString());
    }
    const bool show30 = !period_offered(avail_, QStringLiteral("1m")) && !period_offered(avail_, QStringLiteral("5m"));
    for (const QString& key : minute_period_order()) {
        QPushButton* button = period_btns_.at(key);
        if (key == QLatin1String("30m"))
            button->setVisible(show30);
        button->setEnabled(period_offered(avail_, key));
        button->setChecked(key == freq_);
    }
}

void BtMinutePopup::show_like_market(QWidget* owner)
{
    int base_w = 1000;
    int base_h = 700;
    if (owner) {
        base_w = owner->width();
        base_h = owner->height();
    }
    resize(std::max(420, int(base_w * 0.9)), std::max(320, int(base_h * 0.9)));
    if (owner) {
        const QRect g = owner->geometry();
        const auto floor_half = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
        move(g.x() + floor_half(g.width() - width()), g.y() + floor_half(g.height() - height()));
    }
    show();
    raise();
    redraw_pass_ = 1;
    redraw_timer_->start(0);
}

bool BtMinutePopup::redraw_pending() const
{
    return redraw_timer_->isActive();
}

void BtMinutePopup::_on_redraw_timer()
{
    _redraw();
    if (redraw_pass_ < 2) {
        ++redraw_pass_;
        redraw_timer_->start(40);
    }
}

void BtMinutePopup::_redraw()
{
    ++redraw_count_;
    if (chart_.bars.empty() || !msg_.isEmpty()) {
        kl_layout_.reset();
        canvas_->setPixmap(QPixmap());
        canvas_->setText(msg_.isEmpty() ? QStringLiteral("该交易日无分钟数据") : msg_);
        return;
    }
    const int w = canvas_->width() > 0 ? canvas_->width() : 480;
    const int h = canvas_->height() > 0 ? canvas_->height() : 320;
    std::optional<MinuteChartPicture> picture = paint_minute_chart(chart_, w, h);
    if (!picture)
        return;
    kl_layout_ = picture->layout;
    canvas_->setPixmap(picture->pixmap);
}

void BtMinutePopup::_on_pick(const QString& freq)
{
    if (!period_offered(avail_, freq)) {
        if (QPushButton* button = period_button(freq))
            button->setChecked(false);
        return;
    }
    emit freqPicked(freq);
}

QString BtMinutePopup::hit_test(const QPoint& global_pos) const
{
    for (const QString& key : minute_period_order()) {
        const QPushButton* button = period_btns_.at(key);
        if (!button->isVisible() || !button->isEnabled())
            continue;
        const QWidget* parent = button->parentWidget();
        if (!parent)
            continue;
        if (button->geometry().contains(parent->mapFromGlobal(global_pos)))
            return key;
    }
    return {};
}

void BtMinutePopup::enterEvent(QEnterEvent* event)
{
    bt_minute_popup::call_guarded(on_enter_);
    QWidget::enterEvent(event);
}

void BtMinutePopup::leaveEvent(QEvent* event)
{
    bt_minute_popup::call_guarded(on_leave_);
    QWidget::leaveEvent(event);
}

void BtMinutePopup::canvas_move(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (minute_view_move(chart_, kl_layout_, pos.x(), pos.y()))
        _redraw();
}

bool BtMinutePopup::canvas_press(QMouseEvent* event)
{
    minute_view_press(chart_, event->button() == Qt::LeftButton, event->position().toPoint().x());
    return true;
}

bool BtMinutePopup::canvas_release(QMouseEvent*)
{
    minute_view_release(chart_);
    return true;
}

void BtMinutePopup::canvas_leave()
{
    if (minute_view_leave(chart_))
        _redraw();
}

void BtMinutePopup::canvas_wheel(QWheelEvent* event)
{
    if (minute_view_wheel(chart_, event->angleDelta().y(), event->modifiers().testFlag(Qt::ShiftModifier)))
        _redraw();
}

} // namespace brindle

#include "moc_bt_minute_popup.cpp"
