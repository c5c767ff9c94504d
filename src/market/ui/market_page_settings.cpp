// The settings dialog, opened on a clean event-loop turn, and what a saved
// change re-applies.
#include "market/ui/market_page.h"

#include <QCheckBox>
#include <QTimer>

#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/setting_save.h"
#include "market/ui/market_settings_dialog.h"

namespace brindle {

void MarketPage::open_settings()
{
    if (settings_open_)
        return;
    settings_open_ = true;
    if (!host_.defer) {
        open_settings_now();
        return;
    }
    const QPointer<MarketPage> page(this);
    host_.defer(0,
                safe_slot(QStringLiteral("MarketPage.settings"),
                          [page] {
                              if (page)
                                  page->open_settings_now();
                          }),
                QStringLiteral("market_settings"));
}

void MarketPage::open_settings_now()
{
    struct ClearOpenFlag {
        bool& flag_;
        ~ClearOpenFlag() { flag_ = false; }
    } clear_open{settings_open_};
    if (!run_market_settings_dialog(window(), settings_))
        return;
    QString failure;
    try {
        files_.save_settings(settings_);
    } catch (const std::exception& e) {
        failure = QStringLiteral("设置保存失败：") + setting_save_cause(e);
        set_status(failure);
    }
    apply_table_style();
    apply_columns();
    render_soon();
    if (auto_chk_->isChecked())
        market_timer_->setInterval(market_interval_seconds(settings_) * 1000);
    if (failure.isEmpty())
        set_status(QStringLiteral("设置已保存"));
}

} // namespace brindle
