#pragma once
// Cell texts of the task and reminder lists, made from the stored records.
#include "Calendar/core/json_io.h"

#include <QString>

namespace brindle {

// A member as a cell shows it: a text as is, a number in decimal digits,
// nothing for a missing or null member.
QString record_text(const Json& record, const char* key);

// "一次" or "重复" from the type member ("task_type", "reminder_type").
QString record_kind_text(const Json& record, const char* type_key);

// 每1天, 每周周三, 每月15日; empty for a one-time task or an unknown rule.
QString task_repeat_desc(const Json& task);
// The task rules plus 每3小时.
QString reminder_repeat_desc(const Json& reminder);

// The date word of start_datetime: the text before its first blank.
QString reminder_start_day(const Json& reminder);
// repeat_end_date when the record has that member, else end_date.
QString reminder_end_day(const Json& reminder);
// remind_time; "08:00" when the record has none.
QString reminder_time_text(const Json& reminder);

} // namespace brindle
