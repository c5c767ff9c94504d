#include "Calendar/backtest/bt_minute_controller.h"

#include <QCursor>
#include <QTimer>
#include <QWidget>

#include "Calendar/backtest/bt_minute_popup.h"
#include "Calendar/backtest/bt_name_book.h"
#include "Calendar/backtest/minute_price_alignment.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/safe_slot.h"
#include "bt_core/engine_settings.h"

namespace brindle {

namespace bt_minute_controller {

PeriodAvail avail_of(bool m1, bool m5, bool m30)
{
    return {{QStringLiteral("1m"), m1}, {QStringLiteral("5m"), m5}, {QStringLiteral("30m"), m30}};
}

} // namespace bt_minute_controller

BtMinuteController::BtMinuteController(MinuteCandleSource* canvas, QWidget* main_window, QObject* parent)
    : QObject(parent), canvas_(canvas), main_window_(main_window), cursor_pos_([] { return QCursor::pos(); })
{
    hide_timer_ = new QTimer(this);
    hide_timer_->setSingleShot(true);
    connect(hide_timer_, &QTimer::timeout, this,
            safe_slot(QStringLiteral("BtMinuteController._bt_hide_minute_popup"), [this] { _bt_hide_minute_popup(); }));
}

BtMinuteController::~BtMinuteController()
{
    // The popup has no parent: it must not outlive its controller.
    delete popup_.data();
}

BtMinutePopup* BtMinuteController::popup() const
{
    return popup_.data();
}

void BtMinuteController::set_data_server(const QString& host, std::optional<int> port, const QString& tag)
{
    server_of_ = [server = MinuteDataServer{host, port, tag}] { return server; };
}

void BtMinuteController::clear_minute_state()
{
    cache_.clear();
    pending_.reset();
    hover_state_.reset();
}

void BtMinuteController::close_minute_popup()
{
    if (!popup_)
        return;
    popup_->hide();
    // Until its deferred deletion the popup can still see enter and leave
    // events, and this controller may be gone by then.
    popup_->set_on_enter({});
    popup_->set_on_leave({});
    popup_->deleteLater();
    popup_ = nullptr;
    if (canvas_)
        canvas_->set_popup_ref(nullptr);
}

void BtMinuteController::wait_minute_worker(int wait_ms)
{
    if (worker_ && worker_->isRunning()) {
        worker_->requestInterruption();
        worker_->wait(wait_ms);
    }
}

QString BtMinuteController::_bt_minute_prefixed() const
{
    const QString code = canvas_ ? canvas_->stock_code().trimmed() : QString();
    if (code.isEmpty())
        return {};
    const QString key = _bt_prefixed(code);
    return key.isNull() ? QString() : key;
}

QString BtMinuteController::display_name(const QString& code) const
{
    const QString name = canvas_ ? canvas_->stock_name() : QString();
    return name.isEmpty() ? code : name;
}

void BtMinuteController::_bt_show_minute_popup(qint64 gi)
{
    if (!canvas_)
        return;
    const bt::BarList& bars = canvas_->candle_bars();
    if (gi < 0 || gi >= qint64(bars.size()))
        return;
    const QString code = _bt_minute_prefixed();
    if (code.isEmpty())
        return;
    const int index = int(gi);
    const QString date8 = QString::number(bars[std::size_t(index)].date).left(8);
    const std::optional<double> pre = _bt_reference_close(bars, index);
    const QString gran = canvas_->gran();
    bt::BarList local = _bt_sorted_local(canvas_->intraday_day(date8));
    PeriodOffer offer = _bt_period_offer(gran);
    std::vector<PopupTrade> trades = _bt_popup_trades(
        _bt_hover_trades(canvas_->candle_side(index, true), canvas_->candle_side(index, false)), local);
    const QString freq = _bt_first_freq(offer.avail, hover_freq_);

    hover_state_ =
        MinuteHoverState{code, date8, pre, gran, std::move(local), std::move(trades), offer.avail, offer.probe};

    if (!popup_) {
        popup_ = new BtMinutePopup();
        connect(popup_, &BtMinutePopup::freqPicked, this,
                safe_slot(QStringLiteral("BtMinuteController._bt_popup_pick_freq"),
                          [this](const QString& key) { _bt_popup_pick_freq(key); }));
        popup_->set_on_enter([this] { _bt_popup_enter(); });
        popup_->set_on_leave([this] { _bt_popup_leave(); });
    }
    QWidget* owner = main_window_ ? main_window_->window() : nullptr;
    popup_->set_owner_window(owner);
    canvas_->set_popup_ref(popup_);
    const MinuteHoverState& ctx = *hover_state_;
    _bt_fill_popup(popup_, code, date8, freq, ctx.trades, ctx.pre, ctx.avail, ctx.gran, ctx.local);
    try {
        popup_->show_like_market(owner);
    } catch (...) {
        popup_->show();
        popup_->raise();
    }
}

void BtMinuteController::_bt_arm_hide_timer(int ms)
{
    hide_timer_->start(ms);
}

void BtMinuteController::_bt_popup_enter()
{
    hide_timer_->stop();
}

void BtMinuteController::_bt_popup_leave()
{
    _bt_arm_hide_timer(260);
}

void BtMinuteController::_bt_hide_minute_popup()
{
    if (!popup_)
        return;
    // The popup opens under the cursor: the chart reports the end of its
    // hover at once, and only the cursor's place tells whether to stay.
    if (popup_->isVisible() && popup_->frameGeometry().contains(cursor_pos_()))
        return;
    popup_->hide();
}

void BtMinuteController::_bt_fill_popup(BtMinutePopup* pop, const QString& code, const QString& date8,
                                        const QString& freq, const std::vector<PopupTrade>& trades,
                                        std::optional<double> pre, const PeriodAvail& avail, const QString& gran,
                                        const bt::BarList& local)
{
    const QString name = display_name(code);
    const MinuteKey key{code, date8, freq};
    if (freq == gran && !local.empty()) {
        cache_[key] = local;
        pop->set_candle(name, code, date8, freq, local, trades, pre, avail);
        pop->set_idx_valid(true);
        return;
    }
    if (const auto it = cache_.find(key); it != cache_.end()) {
        pop->set_candle(name, code, date8, freq, it->second, trades, pre, avail);
        return;
    }
    pop->set_candle(name, code, date8, freq, {}, trades, pre, avail);
    pop->loading();
    // Written before the start: a request refused by a running fetch waits here.
    pending_ = PendingMinuteRequest{key, trades, pre, avail, hover_state_ && hover_state_->probe};
    _bt_start_minute_fetch(key);
}

void BtMinuteController::_bt_popup_pick_freq(const QString& freq)
{
    if (!minute_period_order().contains(freq) || !popup_ || !hover_state_)
        return;
    if (!period_offered(hover_state_->avail, freq))
        return;
    hover_freq_ = freq;
    const MinuteHoverState ctx = *hover_state_;
    _bt_fill_popup(popup_, ctx.code, ctx.date8, freq, ctx.trades, ctx.pre, ctx.avail, ctx.gran, ctx.local);
}

void BtMinuteController::_bt_start_minute_fetch(const MinuteKey& key)
{
    if (worker_ && worker_->isRunning())
        return;
    const MinuteDataServer server = server_of_ ? server_of_() : MinuteDataServer{};
    QString host = server.host;
    std::optional<int> port = server.port.value_or(0) != 0 ? server.port : std::nullopt;
    if ((host.isEmpty() || !port) && bt::engine_present()) {
        if (host.isEmpty())
            host = QString::fromStdString(bt::engine_settings().host);
        if (!port)
            port = bt::engine_settings().port;
    }
    // No parent: a window closing never destroys a running fetch thread; the
    // worker deletes itself once its thread has ended.
    auto* worker = new BtMinuteWorker(key.code, key.date8, key.freq, nullptr, host, port, server.tag, client_factory_);
    connect(worker, &BtMinuteWorker::done, this,
            safe_slot(QStringLiteral("BtMinuteController._bt_on_minute_fetched"),
                      [this](const MinuteFetchResult& result) { _bt_on_minute_fetched(result); }),
            Qt::QueuedConnection);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker_ = worker;
    start_thread(worker);
}

void BtMinuteController::start_pending_after(const std::optional<PendingMinuteRequest>& pend, const MinuteKey& answered)
{
    if (pend && pend->key != answered && !cache_.contains(pend->key))
        _bt_start_minute_fetch(pend->key);
}

void BtMinuteController::_bt_on_minute_fetched(const MinuteFetchResult& result)
{
    worker_ = nullptr;
    const MinuteKey key{result.code, result.date8, result.freq};
    const bool stale = !hover_state_ || hover_state_->code != result.code || hover_state_->date8 != result.date8;
    if (stale) {
        // The hover moved on while this ran; the request it left waiting
        // must still go out, or its popup would stay on "loading".
        start_pending_after(pending_, key);
        return;
    }
    bt::BarList bars =
        _bt_align_fetched(result.bars, result.code, result.date8, hover_state_ ? &*hover_state_ : nullptr);
    cache_[key] = bars;
    const std::optional<PendingMinuteRequest> pend = pending_;
    BtMinutePopup* pop = popup_;
    if (pop && pend && pend->key == key) {
        const QString name = display_name(result.code);
        if (!bars.empty())
            pop->set_candle(name, key.code, key.date8, key.freq, bars, pend->trades, pend->pre, pend->avail);
        else if (pend->probe)
            _bt_probe_fallback(pop, *pend);
        else
            pop->set_candle(name, key.code, key.date8, key.freq, {}, pend->trades, pend->pre, pend->avail);
    }
    start_pending_after(pend, key);
}

void BtMinuteController::_bt_probe_fallback(BtMinutePopup* pop, const PendingMinuteRequest& pend)
{
    using bt_minute_controller::avail_of;
    const MinuteKey& key = pend.key;
    const bool from_1m = key.freq == QLatin1String("1m");
    const bool from_5m = key.freq == QLatin1String("5m");
    const PeriodAvail next_avail = from_1m ? avail_of(false, true, true) : avail_of(false, false, true);
    if (hover_state_) {
        hover_state_->avail = next_avail;
        hover_state_->probe = false;
    }
    const QString name = display_name(key.code);
    if (!from_1m && !from_5m) {
        pop->set_candle(name, key.code, key.date8, key.freq, {}, pend.trades, pend.pre, next_avail);
        return;
    }
    const QString next = from_1m ? QStringLiteral("5m") : QStringLiteral("30m");
    hover_freq_ = next;
    pop->set_candle(name, key.code, key.date8, next, {}, pend.trades, pend.pre, next_avail);
    pop->loading();
    const MinuteKey next_key{key.code, key.date8, next};
    pending_ = PendingMinuteRequest{next_key, pend.trades, pend.pre, next_avail, from_1m};
    _bt_start_minute_fetch(next_key);
}

} // namespace brindle

#include "moc_bt_minute_controller.cpp"
