#pragma once
// Random-walk bars for a request no data source could serve: weekdays
// only, never after today, the same bars for the same request within one
// run of the program (the walk is seeded from the code, or `seed`, and the
// frequency label). Pure apart from reading today's date.
#include <string>

#include "bt_core/bar_record.h"

namespace brindle::bt {

// With a start day every weekday from it to the end day (or today) gets its
// bars; without one the newest `n`. Minute levels give 240/f + 1 bars a
// day, all dated with the day; an unsupported minute level gives none.
BarList _synthetic(const std::string& code, const std::string& frequency, int n = 220, const std::string& seed = {},
                   const std::string& start = {}, const std::string& end = {});

} // namespace brindle::bt
