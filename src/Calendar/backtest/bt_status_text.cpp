#include "Calendar/backtest/bt_status_text.h"

namespace brindle {

QString bt_status_tooltip(const QString& text)
{
    const QString title = QStringLiteral("回测状态");
    return text.isEmpty() ? title : title + QStringLiteral("：") + text;
}

QString bt_waiting_status(const QString& progress, const std::optional<bt::ServerWait>& wait)
{
    if (!wait || wait->seconds < kBtShownServerWait)
        return progress;
    return progress
        + QStringLiteral("（等待服务器 %1 回复，已 %2 秒）")
              .arg(QString::fromStdString(wait->server))
              .arg(static_cast<long long>(wait->seconds));
}

} // namespace brindle
