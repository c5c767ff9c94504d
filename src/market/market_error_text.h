#pragma once
// The Chinese text a user reads for a failed market request: the cause in
// plain words ("服务器返回 404", "连接超时"), or the failure's own text when
// it already is one of ours (the fetch layer's Chinese messages).
#include <QString>

#include <exception>

namespace brindle {

QString market_error_text(const std::exception& e);

} // namespace brindle
