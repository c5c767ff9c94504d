// Run control of the backtest page: the run/stop toggle, the worker's
// signals, the release of a run's large data and the memory tool after a
// completed run.
#include "Calendar/backtest/bt_page.h"
#include "Calendar/backtest/bt_pool_free.h"
#include "Calendar/backtest/bt_status_text.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "Calendar/core/crash_log.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/qt_alive.h"
#include "Calendar/core/safe_slot.h"
#include "bt_core/bar_client.h"

namespace brindle {

BtFormValues BacktestPage::form_values() const
{
    BtFormValues v;
    v.type_text = ui_.bt_type->currentText();
    v.capital = bt_capital_->text();
    v.fee_pct = bt_fee_pct_->text();
    v.start = ui_.bt_start->date();
    v.end = bt_end_->date();
    v.stock_codes = bt_codes_->toPlainText();
    v.fund_codes = bt_fund_codes_->toPlainText();
    v.grid_mode = bt_grid_mode_->currentText();
    v.grid_lo = bt_grid_lo_->text();
    v.grid_hi = bt_grid_hi_->text();
    v.grid_step = ui_.bt_grid_step->text();
    v.grid_pos = bt_grid_pos_->text();
    v.ratio_range = bt_grid_ratio_range_->text();
    v.ratio_step = bt_grid_ratio_step_->text();
    v.sell_after = ui_.bt_grid_sell_after->currentText();
    v.rebuild_drop = ui_.bt_grid_rebuild_drop->text();
    v.indicator = bt_indicator_->currentText();
    v.ind_buy = bt_ind_buy_->currentText();
    v.ind_sell = bt_ind_sell_->currentText();
    v.ind_n1 = bt_ind_n1_->text();
    v.ind_n2 = bt_ind_n2_->text();
    v.ind_level = bt_ind_level_->text();
    return v;
}

std::pair<std::optional<Json>, QString> BacktestPage::_bt_collect()
{
    BtCollected collected = brindle::_bt_collect(form_values());
    if (collected.moved_start)
        ui_.bt_start->setDate(*collected.moved_start);
    return {std::move(collected.cfg), collected.err};
}

bool BacktestPage::run_active() const
{
    return active_run_ != 0 && bt_worker_ && bt_worker_->isRunning();
}

void BacktestPage::connect_worker(BtWorker* w)
{
    connect(w, &BtWorker::progress, this,
            safe_slot(QStringLiteral("BacktestPage._bt_on_progress"),
                      [this](int run, double pct, const QString& msg) { _bt_on_progress(run, pct, msg); }));
    connect(w, &BtWorker::done, this,
            safe_slot(QStringLiteral("BacktestPage._bt_on_done"),
                      [this](int run, const BtRunPayload& payload) { on_worker_done(run, payload); }));
    connect(w, &BtWorker::error, this,
            safe_slot(QStringLiteral("BacktestPage._bt_on_error"),
                      [this](int run, const QString& msg) { _bt_on_error(run, msg); }));
    QPointer<BtWorker> guard(w);
    connect(w, &QThread::finished, this, [this, guard] { _bt_worker_finished(guard.data()); });
    connect(w, &QThread::finished, w, &QObject::deleteLater);
}

void BacktestPage::disconnect_worker(BtWorker* w)
{
    disconnect(w, &BtWorker::progress, this, nullptr);
    disconnect(w, &BtWorker::done, this, nullptr);
    disconnect(w, &BtWorker::error, this, nullptr);
}

void BacktestPage::_bt_run()
{
    if (host_.engine_present && !host_.engine_present()) {
        set_status(QStringLiteral("回测引擎加载失败（bt_core 缺失）"));
        return;
    }
    QPointer<BtWorker> old = bt_worker_;
    if (_qt_alive(old) && old->isRunning()) {
        _bt_stop_backtest();
        return;
    }
    if (!old.isNull()) {
        try {
            disconnect_worker(old);
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("BacktestPage._bt_run.disconnect_worker"));
        }
    }
    bt_worker_ = nullptr;

    std::optional<Json> cfg;
    QString err;
    try {
        std::tie(cfg, err) = _bt_collect();
    } catch (const std::exception& e) {
        set_status(QStringLiteral("参数收集异常：") + QString::fromUtf8(e.what()));
        return;
    }
    if (!err.isEmpty() || !cfg) {
        set_status(err);
        return;
    }

    run_clock_.start();
    awaiting_drawn_ = false;
    _bt_clear_run_stats();
    ui_.bt_run_btn->setText(QStringLiteral("停止回测"));
    ui_.bt_run_btn->setEnabled(true);
    ui_.bt_progress->setValue(0);
    set_status(QStringLiteral("回测进行中…"));
    BtDataServer server;
    try {
        server = current_server();
        _bt_apply_data_source();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BacktestPage._bt_run.current_server"));
    }
    try {
        popup_->reset_minute_state();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BacktestPage._bt_run.reset_minute_state"));
    }

    bt_stop_event_ = std::make_shared<BtStopFlag>();
    const int run_no = ++run_no_;
    auto* w = new BtWorker(run_no, std::move(*cfg), bt_client_, bt_stop_event_, client_gate_, host_.engine,
                           client_preparation(server));
    bt_worker_ = w;
    active_run_ = run_no;
    running_.erase(std::remove_if(running_.begin(), running_.end(), [](const QPointer<BtWorker>& p) { return !p; }),
                   running_.end());
    running_.push_back(w);
    connect_worker(w);
    start_thread(w);
    progress_text_.clear();
    if (!wait_ticker_) {
        wait_ticker_ = new QTimer(this);
        wait_ticker_->setInterval(1000);
        connect(wait_ticker_, &QTimer::timeout, this,
                safe_slot(QStringLiteral("BacktestPage.show_server_wait"), [this] { show_server_wait(); }));
    }
    wait_ticker_->start();
}

void BacktestPage::show_server_wait()
{
    if (!run_active()) {
        wait_ticker_->stop();
        return;
    }
    // Only over the run's own progress text, never over a newer note.
    if (progress_text_.isEmpty() || status_seq_ != progress_status_seq_ || !bt_client_)
        return;
    const QString text = bt_waiting_status(progress_text_, bt_client_->server_wait());
    if (text == ui_.bt_status->text())
        return;
    set_status(text);
    progress_status_seq_ = status_seq_;
}

std::function<void()> BacktestPage::client_preparation(const BtDataServer& server)
{
    std::weak_ptr<bt::BarClient> client = bt_client_;
    return [client, server] {
        if (auto c = client.lock()) {
            try {
                if (!server.host.isEmpty())
                    bt_apply_client_settings(*c, server);
            } catch (const std::exception&) {
                _log_exc(QStringLiteral("BacktestPage.client_preparation"));
            }
            try {
                c->reset_source_stats();
            } catch (const std::exception&) {
                _log_exc(QStringLiteral("BacktestPage.client_preparation.reset_source_stats"));
            }
        }
    };
}

void BacktestPage::_bt_stop_backtest()
{
    QPointer<BtWorker> w = bt_worker_;
    bool stopped = false;
    if (_qt_alive(w) && w->isRunning()) {
        try {
            disconnect_worker(w);
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("BacktestPage._bt_stop_backtest.disconnect_worker"));
        }
        try {
            if (bt_stop_event_)
                bt_stop_event_->set();
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("BacktestPage._bt_stop_backtest.stop_event"));
        }
        // No wait: the thread runs out on its own, held by the live-thread
        // set; a new run waits for it on its own thread.
        stopped = true;
    }
    active_run_ = 0;
    try {
        _bt_release_memory();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BacktestPage._bt_stop_backtest._bt_release_memory"));
    }
    bt_worker_ = nullptr;
    ui_.bt_run_btn->setText(QStringLiteral("开始回测"));
    ui_.bt_run_btn->setEnabled(true);
    ui_.bt_progress->setValue(0);
    set_status(stopped ? QStringLiteral("已停止回测并释放内存") : QStringLiteral("无正在进行的回测"));
}

void BacktestPage::_bt_worker_finished(BtWorker* w)
{
    if (w && bt_worker_.data() == w) {
        bt_worker_ = nullptr;
        active_run_ = 0;
    }
}

void BacktestPage::_bt_on_progress(int run_no, double pct, const QString& msg)
{
    if (run_no != active_run_)
        return;
    ui_.bt_progress->setValue(int(std::trunc(pct * 100)));
    if (!msg.isEmpty()) {
        progress_text_ = msg;
        set_status(bt_waiting_status(msg, bt_client_ ? bt_client_->server_wait() : std::nullopt));
        progress_status_seq_ = status_seq_;
    }
}

void BacktestPage::_bt_on_error(int run_no, const QString& msg)
{
    if (run_no != active_run_)
        return;
    ui_.bt_run_btn->setText(QStringLiteral("开始回测"));
    ui_.bt_run_btn->setEnabled(true);
    ui_.bt_progress->setValue(0);
    set_status(QStringLiteral("回测失败：") + msg);
}

void BacktestPage::on_worker_done(int run_no, const BtRunPayload& payload)
{
    if (run_no != active_run_)
        return;
    show_payload(payload);
}

void BacktestPage::show_payload(const BtRunPayload& payload)
{
    bt_free_on_pool(std::exchange(bt_series_, payload.series_));
    _bt_on_done(payload.value_, payload.strategies_);
}

Json BacktestPage::strategy_record(std::size_t row) const
{
    if (compact_strategies_)
        return row < compact_strategies_->size() ? compact_strategies_->record(row) : Json();
    if (!bt_result_)
        return Json();
    const auto strategies = bt_result_->find("strategies");
    if (strategies == bt_result_->end() || !strategies->is_array() || row >= strategies->size())
        return Json();
    return (*strategies)[row];
}

void BacktestPage::_bt_release_memory()
{
    try {
        popup_->reset_minute_state();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BacktestPage._bt_release_memory.reset_minute_state"));
    }
    if (bt_series_ && !bt_series_->minute_bars.empty()) {
        // A large run's minute bars take a tenth of a second to give back;
        // a pool thread does it so that the window keeps repainting.
        bt_free_on_pool(std::exchange(bt_series_->minute_bars, {}));
    }
    try {
        if (!bt_result_ || !bt_result_->is_object())
            return;
        auto strategies = bt_result_->find("strategies");
        if (strategies == bt_result_->end() || !strategies->is_array())
            return;
        for (Json& strategy : *strategies) {
            if (!strategy.is_object())
                continue;
            auto per_stock = strategy.find("per_stock");
            if (per_stock == strategy.end() || !per_stock->is_array())
                continue;
            for (Json& ps : *per_stock)
                if (ps.is_object())
                    ps.erase("intraday");
        }
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BacktestPage._bt_release_memory.drop_intraday"));
    }
}

void BacktestPage::_bt_post_run_mem_release()
{
    try {
        if (!host_.mem_release)
            return;
        QPointer<BacktestPage> self(this);
        host_.mem_release([self](std::pair<int, int> counts) {
            if (self)
                self->show_mem_release_counts(counts);
        });
    } catch (...) {
        _log_exc(QStringLiteral("_bt_post_run_mem_release"));
    }
}

void BacktestPage::show_mem_release_counts(std::pair<int, int> counts)
{
    try {
        QPointer<QLabel> label = host_.mem_release_status ? host_.mem_release_status() : nullptr;
        if (_qt_alive(label))
            label->setText(
                QStringLiteral("回测完成后自动释放：处理 %1 个进程，跳过 %2 个").arg(counts.first).arg(counts.second));
    } catch (...) {
        _log_exc(QStringLiteral("_bt_post_run_mem_release_label"));
    }
}

void BacktestPage::stop_run_and_wait(int wait_ms)
{
    if (bt_stop_event_)
        bt_stop_event_->set();
    for (const QPointer<BtWorker>& w : running_) {
        if (!w)
            continue;
        w->stop_event()->set();
        disconnect_worker(w);
    }
    active_run_ = 0;
    for (const QPointer<BtWorker>& w : running_)
        if (w && w->isRunning())
            w->wait(wait_ms);
}

} // namespace brindle
