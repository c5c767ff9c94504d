#pragma once
// Weekday time slots as the user types them ("08:00-08:45", one per line),
// minutes of the day, slot lengths and the minutes:seconds reminder span.
#include "Calendar/core/json_io.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace brindle::schedule_mode {

struct ParsedSlots {
    Json slot_list = Json::array(); // {"start","end"} objects sorted by start
    QStringList errors;             // one Chinese text per bad line, in line order
};

ParsedSlots parse_slots(const QString& text);
QString slots_text(const Json& slot_list);

// hours × 60 + minutes of an "H:M" text without range check; −1 when unreadable.
int _mins(const Json& hhmm);
int _mins(const QString& hhmm);

// End minus start in minutes, 0.0 when unreadable or not after the start.
double slot_minutes(const Json& slot);

// "%02d:%02d" minutes and seconds of the clamped span.
QString format_reminder_span(const Json& sec);
// Seconds 0 … 3600, or nullopt when the text is no span.
std::optional<int> parse_reminder_span(const QString& text);

} // namespace brindle::schedule_mode
