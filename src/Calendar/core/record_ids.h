#pragma once
// Ids of the record stores (tasks, reminders, custom festivals): whole
// numbers, unique within one file.
#include "Calendar/core/json_io.h"

#include <QString>
#include <optional>

namespace brindle {

std::optional<long long> record_id(const Json& record);

// Largest id in the list + 1; 1 for a list without ids.
long long next_record_id(const Json& records);

// One pass in list order with a running maximum: a record without a whole
// number id, or with an id an earlier record already holds, gets the running
// maximum + 1. Renumbered duplicates are noted in crash.log under `store`.
// Returns whether any record changed.
bool ensure_record_ids(Json& records, const QString& store);

} // namespace brindle
