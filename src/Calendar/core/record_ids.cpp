#include "Calendar/core/record_ids.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/json_values.h"

#include <algorithm>
#include <unordered_set>

namespace brindle {

std::optional<long long> record_id(const Json& record)
{
    if (!record.is_object())
        return std::nullopt;
    const auto it = record.find("id");
    return it == record.end() ? std::nullopt : json_whole_number(*it);
}

Json records_without_ids(const Json& records, const std::vector<long long>& ids)
{
    const std::unordered_set<long long> gone(ids.begin(), ids.end());
    Json kept = Json::array();
    for (const Json& record : records) {
        const auto id = record_id(record);
        if (!id || gone.count(*id) == 0)
            kept.push_back(record);
    }
    return kept;
}

long long next_record_id(const Json& records)
{
    long long largest = 0;
    for (const Json& record : records) {
        if (const auto id = record_id(record))
            largest = std::max(largest, *id);
    }
    return largest + 1;
}

bool ensure_record_ids(Json& records, const QString& store)
{
    long long running_max = 0;
    std::unordered_set<long long> seen;
    bool changed = false;
    for (Json& record : records) {
        if (!record.is_object())
            continue;
        const auto id = record_id(record);
        if (id && seen.insert(*id).second) {
            running_max = std::max(running_max, *id);
            continue;
        }
        const long long fresh = running_max + 1;
        if (id) {
            // Two records sharing an id would both go on the next delete.
            _log_note(QStringLiteral("%1: duplicate id %2 renumbered to %3").arg(store).arg(*id).arg(fresh));
        }
        record["id"] = fresh;
        seen.insert(fresh);
        running_max = fresh;
        changed = true;
    }
    return changed;
}

} // namespace brindle
