#include "Calendar/app/bt_engine_port.h"

#include <QPointer>

#include <nlohmann/json.hpp>

#include "Calendar/backtest/bt_page.h"

#include "Calendar/marketdata/market_minute_bars.h"
#include "bt_core/download_token.h"
#include "bt_core/engine_settings.h"
#include "bt_core/online_chain.h"
#include "bt_core/response_cache.h"

namespace brindle {

namespace {

class BtEnginePort final : public BacktestPort {
public:
    bool present() const override { return true; }
    void set_default_cache_dir(const QString& dir) override { bt::set_default_cache_dir(dir.toStdString()); }
    std::pair<bool, QString> fetch_tickvault_token(const QString& account, const QString& password,
                                                   double timeout_s) override
    {
        const auto [ok, reason] = bt::fetch_tickvault_token(account.toStdString(), password.toStdString(), timeout_s);
        return {ok, QString::fromStdString(reason)};
    }
    void set_tickvault_token(const QString& token, double exp, const QString& account) override
    {
        bt::set_tickvault_token(token.toStdString(), nlohmann::ordered_json(exp), account.toStdString());
    }
    QString get_tickvault_token() override { return QString::fromStdString(bt::get_tickvault_token()); }
    void stop_run_and_wait(int wait_ms) override
    {
        if (page_)
            page_->stop_run_and_wait(wait_ms);
    }
    void wait_minute_worker(int wait_ms) override
    {
        if (page_)
            page_->popup_slots().wait_minute_worker(wait_ms);
    }
    void close_minute_popup() override
    {
        if (page_)
            page_->popup_slots().close_minute_popup();
    }
    void bt_on_show() override
    {
        if (page_)
            page_->_bt_on_show();
    }
    void attach_page(BacktestPage* page) override { page_ = page; }

private:
    QPointer<BacktestPage> page_;
};

std::vector<nlohmann::ordered_json> bt_minute_bars_chain(const std::string& code6, const std::string& start,
                                                         const std::string& end, const std::string& freq,
                                                         const std::string& fq)
{
    std::vector<nlohmann::ordered_json> rows;
    for (const bt::BarRecord& bar : bt::_online_fetch(code6, start, end, freq, fq).first)
        rows.push_back(bt::bar_to_json(bar, code6));
    return rows;
}

} // namespace

std::unique_ptr<BacktestPort> make_bt_engine_port()
{
    if (!bt::engine_present())
        return nullptr;
    set_minute_bars_chain(bt_minute_bars_chain);
    return std::make_unique<BtEnginePort>();
}

} // namespace brindle
