#pragma once
// The EastMoney K-line source, last of the online chain: one request for up
// to 60000 bars, first over IPv4 only, then through the browser-like GET.
// Rows whose prices are inconsistent (low above min(open, close) or high
// below max(open, close)) are dropped. Transport failures give no bars; a
// reply whose top level or "data" is no object throws.
#include <string>

#include "bt_core/bar_record.h"

namespace brindle::bt {

BarList fetch_eastmoney(const std::string& code6, const std::string& start = {}, const std::string& end = {},
                        const std::string& frequency = "1d", const std::string& fq = {});

// "1." for codes starting 6, 9, 5 or 7, else "0.", + the code.
std::string _em_secid(const std::string& code6);
// The request path, or empty when the request is not possible.
std::string _em_kline_path(const std::string& code6, const std::string& start, const std::string& end,
                           const std::string& frequency, const std::string& fq);
// The bars of one answer's body, clipped to the window; throws
// std::runtime_error when its top level or "data" is no object.
BarList _em_answer_bars(const std::string& body, const std::string& start, const std::string& end);

} // namespace brindle::bt
