#pragma once
// The dates on which a repeating task falls: "none", "daily" (step in days),
// "weekly" (weekday 0 = Monday … 6 = Sunday) and "monthly_by_date" (day of
// the month), from a start date to an inclusive end date.
#include "Calendar/core/json_io.h"
#include "Calendar/core/repeat_rule.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace brindle {

// The rule's dates in ascending order, as "YYYY-MM-DD".
// "none" or an empty start gives { start_date } unchanged. A start or end that
// is no date, or a daily step that is not a whole number, throws
// std::invalid_argument. A daily step below 1, a monthly day outside 1–31 and
// a weekday outside 0–6 give nothing. Without an end date the dates stop after
// `horizon` (when given) and never run past kRepeatSpanYears from the start.
// `max_count` (0 or none: no limit) limits the loop steps.
std::vector<QString> get_repeat_dates(const QString& start_date, const QString& repeat_type, const Json& repeat_value,
                                      const QString& end_date = {}, std::optional<int> max_count = std::nullopt,
                                      std::optional<QDate> horizon = std::nullopt);

// Whether `date_text` is one of the dates get_repeat_dates gives for the rule
// (without max_count), answered without expanding the rule. Throws as
// get_repeat_dates does.
bool repeat_dates_contain(const QString& start_date, const QString& repeat_type, const Json& repeat_value,
                          const QString& end_date, const QString& date_text);

} // namespace brindle
