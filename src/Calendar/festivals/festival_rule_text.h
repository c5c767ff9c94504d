#pragma once
// How the festival manager words a custom festival: its kind ("公历",
// "农历", "浮动周次") and its date rule ("3月8日", "0月15日 (每月)",
// "每月 第1周 周一", "每周周五"). A field that is missing or out of range
// reads "?", so a damaged record is still listed and can be deleted.
#include "Calendar/core/json_io.h"

#include <QString>

namespace brindle {

QString festival_kind_text(const Json& record);
QString festival_rule_text(const Json& record);

// Whether every field the record's rule needs is present and in range.
bool festival_rule_complete(const Json& record);

} // namespace brindle
