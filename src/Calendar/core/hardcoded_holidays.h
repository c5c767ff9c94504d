#pragma once
// The statutory days off ("休") and make-up working days ("班") built into the
// program, for 2025 and 2026; online updates overlay them.
#include <QString>
#include <utility>
#include <vector>

namespace brindle {

// 72 entries "YYYY-MM-DD" -> mark, by date.
const std::vector<std::pair<QString, QString>>& hardcoded_holidays();

} // namespace brindle
