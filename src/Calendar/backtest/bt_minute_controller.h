#pragma once
// The main window's side of the minute-bar popup. Resting on a traded candle
// of the K-line chart (minuteRequested) builds the hover state of that day,
// creates the one popup on first use, fills it and shows it over the main
// window; leaving candle and popup hides it after a 260 ms grace unless the
// cursor is inside it. At the backtest's own granularity the popup shows the
// engine's bars; other periods come from the minute cache or from one
// background fetch at a time (a request meeting a running fetch waits as the
// pending request), are rescaled to the engine's prices and cached per
// (code, day, period). An empty provisional period steps 1m -> 5m -> 30m.
// GUI thread only; fetch results carry their key and stale ones are dropped.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <tuple>

#include "Calendar/backtest/bt_minute_worker.h"
#include "Calendar/backtest/minute_hover_state.h"

class QTimer;
class QWidget;

namespace brindle {

class BtMinutePopup;

// What the controller reads from the K-line chart, and the one thing it
// writes there (the popup that chart forwards period clicks to).
class MinuteCandleSource {
public:
    virtual ~MinuteCandleSource() = default;
    virtual QString stock_code() const = 0;
    virtual QString stock_name() const = 0;
    virtual QString gran() const = 0;
    virtual const bt::BarList& candle_bars() const = 0;
    // The day's engine bars at the backtest granularity, as stored.
    virtual bt::BarList intraday_day(const QString& date8) const = 0;
    virtual CandleSideTrades candle_side(int gi, bool buy) const = 0;
    virtual void set_popup_ref(BtMinutePopup* popup) = 0;
};

// (code, date8, freq): one content of the popup.
struct MinuteKey {
    QString code;
    QString date8;
    QString freq;
    bool operator==(const MinuteKey&) const = default;
    bool operator<(const MinuteKey& o) const { return std::tie(code, date8, freq) < std::tie(o.code, o.date8, o.freq); }
};

// The Tickvault server the backtest page has chosen; an empty host or a
// port of 0 means the engine's TICKVAULT_HOST / TICKVAULT_PORT.
struct MinuteDataServer {
    QString host;
    std::optional<int> port;
    QString tag;
};

// The request the popup waits for.
struct PendingMinuteRequest {
    MinuteKey key;
    std::vector<PopupTrade> trades;
    std::optional<double> pre;
    PeriodAvail avail;
    bool probe = false;
};

class BtMinuteController : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BtMinuteController)
public:
    // `main_window` is what the popup is placed over (its top-level window).
    BtMinuteController(MinuteCandleSource* canvas, QWidget* main_window, QObject* parent = nullptr);
    ~BtMinuteController() override;

    // The server the backtest page uses, fixed or asked at every fetch start
    // (the page may switch sources between hovers).
    void set_data_server(const QString& host, std::optional<int> port, const QString& tag);
    void set_data_server_provider(std::function<MinuteDataServer()> provider) { server_of_ = std::move(provider); }
    // A run starts or its memory is released: cache, pending and hover state go.
    void clear_minute_state();
    // Shutdown: the popup is hidden and deleted; the running fetch is asked
    // to stop (its requests end soon after) and waited for up to `wait_ms`.
    void close_minute_popup();
    void wait_minute_worker(int wait_ms);

    // Test seams: where the cursor is, and the fetch worker's client.
    void set_cursor_provider(std::function<QPoint()> provider) { cursor_pos_ = std::move(provider); }
    void set_client_factory(BtMinuteWorker::ClientFactory factory) { client_factory_ = std::move(factory); }

    // Slots of the chart, the popup and the timer.
    void _bt_show_minute_popup(qint64 gi);
    void _bt_hide_minute_popup();
    void _bt_arm_hide_timer(int ms = 260);
    void _bt_popup_enter();
    void _bt_popup_leave();
    void _bt_popup_pick_freq(const QString& freq);
    void _bt_on_minute_fetched(const MinuteFetchResult& result);

    QString _bt_minute_prefixed() const;

    BtMinutePopup* popup() const;
    const std::optional<MinuteHoverState>& hover_state() const { return hover_state_; }
    const QString& hover_freq() const { return hover_freq_; }
    const std::map<MinuteKey, bt::BarList>& minute_cache() const { return cache_; }
    const std::optional<PendingMinuteRequest>& pending() const { return pending_; }
    BtMinuteWorker* worker() const { return worker_; }
    QTimer* hide_timer() const { return hide_timer_; }

private:
    void _bt_fill_popup(BtMinutePopup* pop, const QString& code, const QString& date8, const QString& freq,
                        const std::vector<PopupTrade>& trades, std::optional<double> pre, const PeriodAvail& avail,
                        const QString& gran, const bt::BarList& local);
    void _bt_start_minute_fetch(const MinuteKey& key);
    void _bt_probe_fallback(BtMinutePopup* pop, const PendingMinuteRequest& pend);
    // The waiting request goes out when it is not the one just answered and
    // not cached.
    void start_pending_after(const std::optional<PendingMinuteRequest>& pend, const MinuteKey& answered);
    QString display_name(const QString& code) const;

    MinuteCandleSource* canvas_;
    QPointer<QWidget> main_window_;
    std::optional<MinuteHoverState> hover_state_;
    QString hover_freq_ = QStringLiteral("1m");
    QTimer* hide_timer_ = nullptr;
    QPointer<BtMinutePopup> popup_;
    std::map<MinuteKey, bt::BarList> cache_;
    std::optional<PendingMinuteRequest> pending_;
    QPointer<BtMinuteWorker> worker_;
    std::function<MinuteDataServer()> server_of_;
    std::function<QPoint()> cursor_pos_;
    BtMinuteWorker::ClientFactory client_factory_;
};

} // namespace brindle
