// The data-source switch (stored choice, client settings, reachability off
// the GUI thread) and, after a run, the timing group and the source list.
#include "Calendar/backtest/bt_page.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "Calendar/core/crash_log.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/setting_save.h"
#include "bt_core/bar_client.h"

namespace brindle {

namespace bt_page_source {

// A timing field as a number: missing or falsy counts 0, a numeric text is
// read; anything else throws.
double timing_number(const Json& result, const char* key)
{
    auto it = result.find(key);
    if (it == result.end() || !json_truthy(*it))
        return 0.0;
    if (it->is_number())
        return it->get<double>();
    if (it->is_string()) {
        if (const std::optional<double> v = _pf(QString::fromStdString(it->get<std::string>())))
            return *v;
    }
    throw std::invalid_argument(std::string(key) + " is not a number");
}

} // namespace bt_page_source

BtDataServer BacktestPage::current_server() const
{
    return bt_data_server_for(ui_.bt_data_source ? ui_.bt_data_source->currentText() : BT_SOURCE_REMOTE,
                              host_.local_port);
}

void BacktestPage::_bt_on_data_source_changed()
{
    _bt_apply_data_source();
    // Stored after the reachability check starts, so that its note does not
    // cover a failure told at once.
    const QPointer<BacktestPage> page(this);
    const auto not_saved = [page](std::exception_ptr error) {
        _log_exc(QStringLiteral("BacktestPage._bt_on_data_source_changed"), error);
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            if (page)
                page->set_status(setting_not_saved_line(QStringLiteral("数据源"), e));
        } catch (...) {
        }
    };
    try {
        // Written only when it changes what the file holds: a start does
        // not rewrite config.json (an absent key reads as the default).
        const std::string choice = ui_.bt_data_source->currentText().toStdString();
        const Json stored = host_.config_get ? host_.config_get("bt_data_source", nullptr) : Json();
        const bool same = stored == choice || (stored.is_null() && choice == BT_SOURCE_REMOTE.toStdString());
        if (host_.config_set && !same)
            host_.config_set("bt_data_source", choice, not_saved);
    } catch (...) {
        not_saved(std::current_exception());
    }
}

void BacktestPage::_bt_apply_data_source()
{
    if (!bt_client_)
        return;
    const BtDataServer server = current_server();
    applied_server_ = server;
    // A running engine keeps the client it started with; the choice reaches
    // the client at the next run start.
    std::unique_lock<std::mutex> gate(*client_gate_, std::try_to_lock);
    if (gate.owns_lock()) {
        try {
            bt_apply_client_settings(*bt_client_, server);
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("BacktestPage._bt_apply_data_source"));
        }
    }
    start_reachability_check(server);
}

void BacktestPage::start_reachability_check(const BtDataServer& server)
{
    const quint64 seq = ++check_seq_;
    check_status_seq_ = status_seq_;
    auto* probe = new BtReachabilityProbe(seq, server, host_.check_reachable);
    connect(probe, &BtReachabilityProbe::checked, this,
            safe_slot(QStringLiteral("BacktestPage._bt_apply_data_source"),
                      [this](quint64 s, bool ok, const QString& error) { on_reachability_checked(s, ok, error); }));
    connect(probe, &QThread::finished, probe, &QObject::deleteLater);
    start_thread(probe);
}

void BacktestPage::on_reachability_checked(quint64 seq, bool ok, const QString& error)
{
    if (seq != check_seq_)
        return;
    answered_check_seq_ = seq;
    const BtDataServer server = current_server();
    bt_tickvault_warn_ = ok ? QString() : bt_reachability_note(server.status_tag, false, error);
    // A newer status (a run's progress, a result) is not overwritten.
    if (status_seq_ != check_status_seq_)
        return;
    set_status(ok ? bt_reachability_note(server.status_tag, true, QString()) : bt_tickvault_warn_);
    check_status_seq_ = status_seq_;
}

void BacktestPage::_bt_fill_time_values(const Json& result)
{
    try {
        if (!result.is_object())
            throw std::invalid_argument("result is not a record");
        const double fetch = bt_page_source::timing_number(result, "fetch_ms");
        const double compute = bt_page_source::timing_number(result, "compute_ms");
        const double total =
            run_clock_.isValid() ? double(run_clock_.elapsed()) : bt_page_source::timing_number(result, "total_ms");
        const int n = int(bt_page_source::timing_number(result, "n_strategies"));
        ui_.bt_time_vals.at(QStringLiteral("fetch"))->setText(QString::asprintf("%.1f 秒", fetch / 1000.0));
        ui_.bt_time_vals.at(QStringLiteral("compute"))->setText(QString::asprintf("%.1f 秒", compute / 1000.0));
        ui_.bt_time_vals.at(QStringLiteral("total"))->setText(QString::asprintf("%.1f 秒", total / 1000.0));
        ui_.bt_time_vals.at(QStringLiteral("n"))->setText(QString::number(n));
    } catch (...) {
        _log_exc(QStringLiteral("_bt_fill_time_values"));
    }
}

void BacktestPage::_bt_clear_run_stats()
{
    for (const auto& [key, label] : ui_.bt_time_vals)
        label->setText(QStringLiteral("—"));
    while (QLayoutItem* item = ui_.bt_src_list->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    ui_.bt_src_list->addWidget(new QLabel(QStringLiteral("—")));
}

void BacktestPage::_bt_fill_src_list()
{
    std::vector<bt::SourceBreakdownRow> rows;
    try {
        if (bt_client_)
            rows = bt_client_->source_breakdown();
    } catch (...) {
        _log_exc(QStringLiteral("BacktestPage._bt_fill_src_list"));
        rows.clear();
    }
    while (QLayoutItem* item = ui_.bt_src_list->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const bool local = ui_.bt_data_source && ui_.bt_data_source->currentText() == BT_SOURCE_LOCAL;
    if (rows.empty()) {
        ui_.bt_src_list->addWidget(new QLabel(QStringLiteral("—")));
        return;
    }
    for (const bt::SourceBreakdownRow& row : rows) {
        const QString start = QString::fromStdString(row.start);
        const QString end = QString::fromStdString(row.end);
        const QString range =
            (start.isEmpty() && end.isEmpty()) ? QStringLiteral("—") : QStringLiteral("%1 ~ %2").arg(start, end);
        QString source = QString::fromStdString(row.source);
        if (local && !source.contains(QLatin1Char('(')))
            source = QStringLiteral("%1 (本地)").arg(source);
        const QString text = QStringLiteral("数据级别：%1\n数据来源：%2\n时间范围：%3\n标的数：%4")
                                 .arg(QString::fromStdString(row.level), source, range)
                                 .arg(row.codes);
        auto* label = new QLabel(text);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        ui_.bt_src_list->addWidget(label);
    }
}

} // namespace brindle
