#pragma once
// Typed or imported codes turned into instrument keys: "600519" gives
// "sh600519", "if2406" gives "nf_IF2406", "sz000001" stays.
#include <QString>

#include <optional>

namespace brindle {

// The key, or nullopt when the text is no code.
std::optional<QString> _market_normalize_code(const QString& text);

} // namespace brindle
