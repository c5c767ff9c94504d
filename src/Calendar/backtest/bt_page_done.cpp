// A finished run reaches the page: the run controls reset, stopped, empty
// and failed outcomes told apart, a result stored and handed to the result
// views, then timings, sources, scroll and memory release.
#include "Calendar/backtest/bt_page.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolTip>

#include <algorithm>
#include <exception>

#include "Calendar/backtest/bt_pool_free.h"
#include "Calendar/backtest/bt_status_text.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/json_values.h"

namespace brindle {

namespace bt_page_done {

bool truthy_key(const Json& record, const char* key)
{
    if (!record.is_object())
        return false;
    auto it = record.find(key);
    return it != record.end() && json_truthy(*it);
}

} // namespace bt_page_done

void BacktestPage::set_status(const QString& text)
{
    ++status_seq_;
    ui_.bt_status->setText(text);
    // Lines well inside the screen: the tip never has to wrap them itself.
    const QScreen* screen = ui_.bt_status->screen();
    const int screen_width = screen ? screen->availableGeometry().width() : 1024;
    ui_.bt_status->setToolTip(
        bt_status_tooltip(text, QFontMetrics(QToolTip::font()), std::clamp(screen_width / 2, 200, 640)));
}

void BacktestPage::_bt_on_done(std::shared_ptr<Json> result, std::shared_ptr<const BtCompactStrategies> strategies)
{
    using bt_page_done::truthy_key;
    ui_.bt_run_btn->setText(QStringLiteral("开始回测"));
    ui_.bt_run_btn->setEnabled(true);
    ui_.bt_progress->setValue(100);
    if (result && truthy_key(*result, "stopped")) {
        set_status(QStringLiteral("已停止回测并释放内存"));
        try {
            _bt_release_memory();
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("BacktestPage._bt_on_done._bt_release_memory"));
        }
        return;
    }
    if (!result || result->is_null() || (result->is_object() && result->empty())) {
        set_status(QStringLiteral("无回测结果"));
        return;
    }
    if (truthy_key(*result, "error")) {
        const Json& error = (*result)["error"];
        set_status(QStringLiteral("回测失败：")
                   + QString::fromStdString(error.is_string() ? error.get<std::string>() : error.dump()));
        return;
    }
    // The result shown before is given back on a pool thread once the
    // views have let go of it.
    std::shared_ptr<Json> previous = std::exchange(bt_result_, result);
    bt_free_on_pool(std::exchange(compact_strategies_, std::move(strategies)));
    try {
        results_->render_result(*bt_result_);
    } catch (const std::exception& e) {
        bt_free_on_pool(std::move(previous));
        set_status(QStringLiteral("回测失败：") + QString::fromUtf8(e.what()));
        _log_exc(QStringLiteral("BacktestPage._bt_on_done"));
        return;
    } catch (...) {
        _log_exc(QStringLiteral("BacktestPage._bt_on_done"));
        bt_free_on_pool(std::move(previous));
        set_status(QStringLiteral("回测失败：未知错误"));
        return;
    }
    bt_free_on_pool(std::move(previous));
    awaiting_drawn_ = true;
    if (results_->drawing())
        set_status(QStringLiteral("正在绘制结果…"));
    else
        result_drawn();
}

void BacktestPage::result_drawn()
{
    // Drawn for a run the user has since replaced: the new run owns the
    // status, timings and sources.
    if (!awaiting_drawn_)
        return;
    awaiting_drawn_ = false;
    set_status(QStringLiteral("回测完成"));
    try {
        _bt_fill_src_list();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BacktestPage._bt_on_done._bt_fill_src_list"));
    }
    try {
        _bt_fill_time_values(*bt_result_);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BacktestPage._bt_on_done._bt_fill_time_values"));
    }
    run_clock_.invalidate();
    try {
        if (ui_.bt_param_scroll && bt_time_box_)
            ui_.bt_param_scroll->ensureWidgetVisible(bt_time_box_, 24, 24);
    } catch (...) {
        _log_exc(QStringLiteral("_bt_on_done_autoscroll"));
    }
    try {
        _bt_release_memory();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BacktestPage._bt_on_done.release_after_done"));
    }
    try {
        if (host_.closing && host_.closing())
            return;
        const QString key = QStringLiteral("bt_mem_release");
        if (host_.defer)
            host_.defer(
                500,
                [self = QPointer<BacktestPage>(this)] {
                    if (self)
                        self->_bt_post_run_mem_release();
                },
                key);
        if (!host_.defer_pending || !host_.defer_pending(key))
            _bt_post_run_mem_release();
    } catch (...) {
        _log_exc(QStringLiteral("_bt_on_done_mem_release"));
    }
}

void BacktestPage::_bt_on_stk_switch(int)
{
    try {
        results_->stock_switched(ui_.bt_stk_sel->currentIndex());
    } catch (...) {
        // A stock that cannot be drawn leaves the previous K-line in place.
        _log_exc(QStringLiteral("_bt_on_stk_switch"));
    }
}

} // namespace brindle
