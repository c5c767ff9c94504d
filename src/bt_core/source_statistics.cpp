#include "bt_core/source_statistics.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <tuple>
#include <set>
#include <utility>

#include "bt_core/engine_tables.h"

namespace brindle::bt {
namespace source_statistics_detail {

// Days since the epoch of a YYYYMMDD calendar date, or nullopt.
std::optional<int> day_number(const std::string& text)
{
    if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year(std::stoi(text.substr(0, 4))),
                                          std::chrono::month(unsigned(std::stoi(text.substr(4, 2)))),
                                          std::chrono::day(unsigned(std::stoi(text.substr(6, 2))))};
    if (!ymd.ok())
        return std::nullopt;
    return std::chrono::sys_days(ymd).time_since_epoch().count();
}

std::string start_sort_key(const std::string& start)
{
    return start.empty() ? std::string("99999999") : start;
}

int level_rank(const std::string& level)
{
    return table_lookup(_LEVEL_ORDER, std::string_view(level), 99);
}

// "（1分钟/日线）" of the distinct levels in rank order, or "".
std::string level_list(const std::vector<SourceLogEntry>& log, const std::function<bool(const std::string&)>& pick)
{
    std::vector<std::string> levels;
    for (const SourceLogEntry& entry : log)
        if (pick(entry.source) && !entry.level.empty()
            && std::find(levels.begin(), levels.end(), entry.level) == levels.end())
            levels.push_back(entry.level);
    if (levels.empty())
        return {};
    std::stable_sort(levels.begin(), levels.end(),
                     [](const std::string& a, const std::string& b) { return level_rank(a) < level_rank(b); });
    std::string text = "（";
    for (std::size_t i = 0; i < levels.size(); ++i)
        text += (i ? "/" : "") + levels[i];
    return text + "）";
}

} // namespace source_statistics_detail

std::vector<SourceBreakdownRow> _source_breakdown(const std::vector<SourceLogEntry>& log)
{
    using namespace source_statistics_detail;
    struct Group {
        std::string level;
        std::string source;
        std::vector<std::pair<std::string, std::string>> intervals;
        std::set<std::string> codes;
    };
    std::vector<Group> groups;
    for (const SourceLogEntry& entry : log) {
        if (entry.level.empty() || entry.source.empty())
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group& g) { return g.level == entry.level && g.source == entry.source; });
        if (group == groups.end())
            group = groups.insert(groups.end(), Group{entry.level, entry.source, {}, {}});
        if (!entry.start.empty() || !entry.end.empty())
            group->intervals.emplace_back(entry.start, entry.end);
        if (!entry.code.empty())
            group->codes.insert(entry.code);
    }

    std::vector<SourceBreakdownRow> rows;
    for (Group& group : groups) {
        std::vector<std::pair<std::string, std::string>> datable;
        for (const auto& interval : group.intervals)
            if (day_number(interval.first) || day_number(interval.second))
                datable.push_back(interval);
        std::stable_sort(datable.begin(), datable.end(), [](const auto& a, const auto& b) {
            return start_sort_key(a.first) < start_sort_key(b.first);
        });
        std::vector<std::pair<std::string, std::string>> segments;
        for (const auto& [start, end] : datable) {
            if (!segments.empty()) {
                auto& last = segments.back();
                const auto start_day = day_number(start);
                const auto last_end = day_number(last.second);
                if (start_day && last_end && *start_day - *last_end <= 7) {
                    const auto end_day = day_number(end);
                    if (end_day && *end_day >= *last_end)
                        last.second = end;
                    continue;
                }
            }
            segments.emplace_back(start, end);
        }
        if (segments.empty() && !group.codes.empty())
            segments.emplace_back("", "");
        const std::string display =
            std::string(table_lookup(_SRC_NAME_MAP, std::string_view(group.source), std::string_view(group.source)));
        for (const auto& [start, end] : segments)
            rows.push_back({group.level, display, start, end, int(group.codes.size())});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const SourceBreakdownRow& a, const SourceBreakdownRow& b) {
        return std::make_tuple(level_rank(a.level), a.source, start_sort_key(a.start))
            < std::make_tuple(level_rank(b.level), b.source, start_sort_key(b.start));
    });
    return rows;
}

std::optional<std::string> _source_note(const std::map<std::string, int>& counts,
                                        const std::vector<SourceLogEntry>& log, const std::string& source_tag)
{
    using namespace source_statistics_detail;
    const auto count = [&](const char* key) {
        const auto it = counts.find(key);
        return it == counts.end() ? 0 : it->second;
    };
    if (std::all_of(counts.begin(), counts.end(), [](const auto& kv) { return kv.second == 0; }))
        return std::nullopt;
    if (count("synthetic") != 0)
        return std::string("⚠ 模拟数据（未取到真实行情：tickvault 未启动且网络不可用）——结果仅供参考");
    const auto is_server = [&](const std::string& source) {
        return source == "tickvault" || (!source_tag.empty() && source == source_tag);
    };
    std::vector<std::string> parts;
    if (count("tickvault") != 0)
        parts.push_back("tickvault 本地库 " + std::to_string(count("tickvault")) + " 只" + level_list(log, is_server));
    if (count("online") != 0)
        parts.push_back("在线行情 " + std::to_string(count("online")) + " 只"
                        + level_list(log, [&](const std::string& s) { return !is_server(s) && s != "synthetic"; }));
    std::string text = "真实行情（";
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i ? "，" : "") + parts[i];
    return text + "）";
}

} // namespace brindle::bt
