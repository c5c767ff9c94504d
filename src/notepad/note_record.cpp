#include "notepad/note_record.h"

#include <cmath>

namespace brindle {

std::optional<qint64> note_id(const Json& note)
{
    if (!note.is_object())
        return std::nullopt;
    const auto it = note.find("id");
    if (it == note.end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float()) {
        const double value = it->get<double>();
        if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9e15)
            return static_cast<qint64>(value);
    }
    return std::nullopt;
}

QString note_text(const Json& note, const char* field)
{
    if (!note.is_object())
        return {};
    const auto it = note.find(field);
    if (it == note.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(dump_json(*it, JsonFormat::compact()));
}

bool _note_is_locked(const Json& note)
{
    if (!note.is_object())
        return false;
    const auto it = note.find("locked");
    if (it == note.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    return it->is_number() && it->get<double>() != 0;
}

} // namespace brindle
