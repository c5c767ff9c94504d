#include "Calendar/core/festival_record_fields.h"

#include "Calendar/core/json_values.h"

#include <stdexcept>
#include <string>

namespace brindle {

const Json& festival_field(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end())
        throw std::invalid_argument(std::string("festival record without ") + key);
    return *it;
}

long long festival_number(const Json& record, const char* key)
{
    const auto value = json_whole_number(festival_field(record, key));
    if (!value)
        throw std::invalid_argument(std::string("festival ") + key + " is not a whole number");
    return *value;
}

bool festival_flag(const Json& record, const char* key)
{
    const auto it = record.find(key);
    return it != record.end() && json_truthy(*it);
}

} // namespace brindle
