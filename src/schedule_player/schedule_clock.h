#pragma once
// The engine's rules for clock time and playback position: minutes of the
// day, the day text, the one slot active at a weekday and minute, the key of
// a slot's occurrence, and "HH:MM" position texts. Stateless; only now_minute
// and day_key read the system clock, and only when given no time.
#include "schedule_mode/schedule_file.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace brindle::schedule_player {

using schedule_mode::ScheduleConfig;
using schedule_mode::ScheduleRow;

// hours × 60 + minutes of an "HH:MM" text; −1 for anything else.
int minute_of_day(const Json& hhmm);
int now_minute(const std::optional<QDateTime>& now = std::nullopt);
// "YYYY-MM-DD" of the local date.
QString day_key(const std::optional<QDateTime>& now = std::nullopt);
// 0 = Monday … 6 = Sunday.
int weekday_of(const QDateTime& now);

// The first slot, by row order then list order, covering `minutes` on
// `weekday`. The two pointers address the searched configuration's own
// entries and live as long as it is not changed.
struct ActiveSlot {
    int row = 0;
    int slot = 0;
    const Json* slot_entry = nullptr;
    const ScheduleRow* row_entry = nullptr;
};
std::optional<ActiveSlot> active_slot(const ScheduleConfig& cfg, int weekday, int minutes);

// One occurrence of a slot: the same slot on another day is another key.
struct SlotKey {
    QString day;
    int row = 0;
    int slot = 0;
    friend bool operator==(const SlotKey&, const SlotKey&) = default;
};
std::optional<SlotKey> slot_key(const QDateTime& now, const std::optional<ActiveSlot>& active);

// Hours and minutes of whole seconds, "%02d:%02d"; seconds are dropped.
QString format_pos(const Json& sec);
QString format_pos(double sec);
// "HH:MM" or "HH:MM:SS" to seconds, no range checks; 0 for anything else.
int parse_pos(const Json& text);
int parse_pos(const QString& text);

// Each colon-separated piece as a signed decimal integer; nullopt when one is
// not.
std::optional<std::vector<long long>> integer_pieces(const QString& text);

} // namespace brindle::schedule_player
