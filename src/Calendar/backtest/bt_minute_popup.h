#pragma once
// The minute-bar popup: a frameless, stay-on-top tool window over the main
// window with a header (name and day, last price, change, the "1分", "5分",
// "30分" buttons) and a chart of one trading day's bars with the trades of
// the hovered candle. Created once by the controller and reused for every
// hover; it only shows what it is given and reports period picks through
// freqPicked. GUI thread only.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

#include "Calendar/backtest/bt_minute_popup_port.h"
#include "Calendar/backtest/minute_chart_view.h"
#include "Calendar/core/widgets/chart_canvas.h"

class QLabel;
class QPushButton;
class QTimer;

namespace brindle {

class BtMinutePopup : public QWidget, public BtMinutePopupPort, private ChartCanvasOwner {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BtMinutePopup)
public:
    // Always a top-level window: the argument is not made its parent.
    explicit BtMinutePopup(QWidget* parent = nullptr);

    static QString period_label(const QString& key);

    // Loads one day at one period and shows it with the whole day in view.
    // An empty `avail` keeps the previous one; `freq` empty means "1m".
    void set_candle(const QString& name, const QString& code, const QString& date8, const QString& freq,
                    const bt::BarList& bars, const std::vector<PopupTrade>& trades, std::optional<double> pre,
                    const PeriodAvail& avail = {});
    // "分钟数据加载中…" until the next set_candle; header and view kept.
    void loading();
    // Set by a caller that gave the engine's own bars, after set_candle.
    void set_idx_valid(bool on) { chart_.idx_valid = on; }

    // 90 % of the owner (at least 420 x 320), centred on it, shown, raised,
    // then two deferred paints (next turn, 40 ms later).
    void show_like_market(QWidget* owner);
    // The key of the visible, enabled period button under a global point.
    QString hit_test(const QPoint& global_pos) const override;
    bool isVisible() const override { return QWidget::isVisible(); }

    void set_on_enter(std::function<void()> f) { on_enter_ = std::move(f); }
    void set_on_leave(std::function<void()> f) { on_leave_ = std::move(f); }
    void set_owner_window(QWidget* w) { owner_win_ = w; }
    QWidget* owner_window() const { return owner_win_; }

    // Paints the chart, or the message when there is one.
    void _redraw();
    void _on_pick(const QString& freq);

    const MinuteChartState& chart() const { return chart_; }
    const std::optional<KlLayout>& kl_layout() const { return kl_layout_; }
    const QString& freq() const { return freq_; }
    const PeriodAvail& avail() const { return avail_; }
    const QString& msg() const { return msg_; }
    const QString& date_text() const { return date_; }
    QLabel* name_label() const { return name_lbl_; }
    QLabel* price_label() const { return price_lbl_; }
    QLabel* pct_label() const { return pct_lbl_; }
    QPushButton* period_button(const QString& key) const;
    ChartCanvas* canvas() const { return canvas_; }
    int redraw_pass() const { return redraw_pass_; }
    int redraw_count() const { return redraw_count_; }
    // A further redraw is still armed.
    bool redraw_pending() const;

signals:
    void freqPicked(const QString& freq);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void _build_ui();
    void _sync_header();
    void _on_redraw_timer();

    void canvas_move(QMouseEvent* event) override;
    bool canvas_press(QMouseEvent* event) override;
    bool canvas_release(QMouseEvent* event) override;
    void canvas_leave() override;
    void canvas_wheel(QWheelEvent* event) override;
    void canvas_resized() override { _redraw(); }

    QString code_;
    QString name_;
    QString date_;
    QString freq_ = QStringLiteral("1m");
    PeriodAvail avail_{{QStringLiteral("1m"), false}, {QStringLiteral("5m"), true}, {QStringLiteral("30m"), false}};
    QString msg_;
    MinuteChartState chart_;
    std::optional<KlLayout> kl_layout_;
    std::function<void()> on_enter_;
    std::function<void()> on_leave_;
    QPointer<QWidget> owner_win_;
    int redraw_pass_ = 0;
    int redraw_count_ = 0;

    QWidget* bar_ = nullptr;
    QLabel* name_lbl_ = nullptr;
    QLabel* price_lbl_ = nullptr;
    QLabel* pct_lbl_ = nullptr;
    std::map<QString, QPushButton*> period_btns_;
    ChartCanvas* canvas_ = nullptr;
    QTimer* redraw_timer_ = nullptr;
};

} // namespace brindle
