#pragma once
// The texts of the backtest page's status line that are made, not given: its
// tooltip, and a fetch's progress with the wait on the data server. Pure
// functions, no widgets.
#include <QFontMetrics>
#include <QString>

#include <optional>

#include "bt_core/bar_client.h"

namespace brindle {

// The tooltip of a status text: "回测状态", then the whole text (which may be
// longer than the line shows), broken into lines of at most `max_width`
// pixels in `metrics`: a tip left to wrap itself clipped characters at the
// breaks. Breaks fall after a space or a Chinese punctuation mark where the
// line has one; no character is dropped or changed.
QString bt_status_tooltip(const QString& text, const QFontMetrics& metrics, int max_width);

// Seconds of waiting on the server before the status says so.
inline constexpr double kBtShownServerWait = 2.0;

// The run's last progress text; while the data server keeps the fetch
// waiting at least kBtShownServerWait, followed by which server and for how
// long ("正在获取行情 0/2…（等待服务器 http://127.0.0.1:7899 回复，已 12 秒）").
QString bt_waiting_status(const QString& progress, const std::optional<bt::ServerWait>& wait);

} // namespace brindle
