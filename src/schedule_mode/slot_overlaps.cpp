#include "schedule_mode/slot_overlaps.h"

#include "schedule_mode/row_label.h"
#include "schedule_mode/schedule_constants.h"
#include "schedule_mode/time_slots.h"

#include <algorithm>
#include <vector>

namespace brindle::schedule_mode {

namespace slot_overlaps_detail {

struct DayEntry {
    int start;
    int end;
    QString label;
    QString start_text;
    QString end_text;
};

QString slot_member_text(const Json& slot, const char* key)
{
    const auto it = slot.find(key);
    return it != slot.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace slot_overlaps_detail

QStringList find_overlaps(const ScheduleConfig& cfg)
{
    using slot_overlaps_detail::DayEntry;
    std::vector<DayEntry> days[7];
    const auto rows = cfg.is_object() ? cfg.find("rows") : cfg.end();
    if (cfg.is_object() && rows != cfg.end() && rows->is_array()) {
        int position = 0;
        for (const Json& row : *rows) {
            ++position;
            QString label = trimmed_row_name(row);
            if (label.isEmpty())
                label = QStringLiteral("第%1行").arg(position);
            for (int day = 0; day < 7; ++day) {
                const Json& slot_list = row_day_slots(row, day);
                if (!slot_list.is_array())
                    continue;
                for (const Json& slot : slot_list) {
                    if (!slot.is_object())
                        continue;
                    const int start = _mins(slot.value("start", Json()));
                    const int end = _mins(slot.value("end", Json()));
                    if (start < 0 || end < 0)
                        continue;
                    days[day].push_back({start, end, label, slot_overlaps_detail::slot_member_text(slot, "start"),
                                         slot_overlaps_detail::slot_member_text(slot, "end")});
                }
            }
        }
    }
    QStringList messages;
    for (int day = 0; day < 7; ++day) {
        auto& entries = days[day];
        std::stable_sort(entries.begin(), entries.end(),
                         [](const DayEntry& a, const DayEntry& b) { return a.start < b.start; });
        for (size_t i = 0; i < entries.size(); ++i) {
            for (size_t j = i + 1; j < entries.size() && entries[j].start < entries[i].end; ++j) {
                const DayEntry& a = entries[i];
                const DayEntry& b = entries[j];
                messages << QStringLiteral("%1：「%2」%3-%4 与「%5」%6-%7 重叠")
                                .arg(weekdays()[day], a.label, a.start_text, a.end_text, b.label, b.start_text,
                                     b.end_text);
            }
        }
    }
    return messages;
}

} // namespace brindle::schedule_mode
