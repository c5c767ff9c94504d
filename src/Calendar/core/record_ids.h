#pragma once
// Ids of the record stores (tasks, reminders, custom festivals): whole
// numbers, unique within one file.
#include "Calendar/core/json_io.h"

#include <QString>
#include <optional>
#include <vector>

namespace brindle {

std::optional<long long> record_id(const Json& record);

// Largest id in the list + 1; 1 for a list without ids.
long long next_record_id(const Json& records);

// The records whose id is not among `ids`, in list order: one pass however
// many go, for a delete of a whole selection.
Json records_without_ids(const Json& records, const std::vector<long long>& ids);

// One pass in list order with a running maximum: a record without a whole
// number id, or with an id an earlier record already holds, gets the running
// maximum + 1. Renumbered duplicates are noted in crash.log under `store`.
// Returns whether any record changed.
bool ensure_record_ids(Json& records, const QString& store);

} // namespace brindle
