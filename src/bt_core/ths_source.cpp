#include "bt_core/ths_source.h"

#include <QString>

#include <map>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "Calendar/core/json_depth.h"
#include "bt_core/browser_http.h"
#include "bt_core/engine_clock.h"
#include "bt_core/engine_tables.h"
#include "bt_core/source_endpoints.h"
#include "bt_core/source_values.h"
#include "bt_core/stock_codes.h"

namespace brindle::bt {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kThsMaxYears = 12;

struct ThsYearEntry {
    std::set<int> years;
    double fetched_at = 0.0;
};

std::mutex g_ths_year_mutex;
std::map<std::pair<std::string, std::string>, ThsYearEntry> g_ths_year_cache;

void split_records(const std::string& text, std::vector<std::string>& out)
{
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t cut = text.find(';', from);
        const std::string piece = text.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
        if (!piece.empty())
            out.push_back(piece);
        if (cut == std::string::npos)
            break;
        from = cut + 1;
    }
}

std::vector<std::string> ths_data_records(const Json& data)
{
    std::vector<std::string> records;
    if (data.is_string()) {
        split_records(data.get<std::string>(), records);
    } else if (data.is_object()) {
        std::map<std::string, const Json*> sorted;
        for (auto it = data.begin(); it != data.end(); ++it)
            sorted[it.key()] = &it.value();
        for (const auto& [name, value] : sorted) {
            if (value->is_array()) {
                for (const Json& item : *value)
                    if (!loosely_empty(item))
                        records.push_back(value_text(item));
            } else {
                split_records(value_text(*value), records);
            }
        }
    } else if (data.is_array()) {
        for (const Json& item : data)
            records.push_back(value_text(item));
    }
    return records;
}

struct ThsBar {
    double open, high, low, close, volume;
};

} // namespace

int _fq_variant(const std::string& fq)
{
    const std::string token = QString::fromUtf8(fq).trimmed().toLower().toStdString();
    if (token.empty() || token == "bfq" || token == "none" || token == "no" || token == "0" || token == "不复权")
        return 1;
    if (token == "hfq" || token == "后复权")
        return 2;
    return 0;
}

std::string _ths_mkt_code(const std::string& code6)
{
    const std::string c = _norm_code(code6);
    if (c.size() != 6 || decimal_digits(c) != c)
        return {};
    return "hs_" + c;
}

std::pair<std::vector<std::string>, Json> _ths_records(const std::string& mkt_code, const std::string& type_code,
                                                       const std::string& year, double timeout)
{
    const std::string name = year.empty() ? std::string("last.js") : year + ".js";
    const std::string url = source_endpoints().ths_line_prefix + mkt_code + "/" + type_code + "/" + name;
    return _ths_file_records(_ths_http_get(url, timeout));
}

std::pair<std::vector<std::string>, Json> _ths_file_records(const std::string& text)
{
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close <= open)
        return {{}, Json::object()};
    const Json wrapped = parse_json_text(text.substr(open + 1, close - open - 1));
    if (wrapped.is_discarded())
        return {{}, Json::object()};
    if (!wrapped.is_object())
        throw std::runtime_error("ths line file is not an object");
    const auto data = wrapped.find("data");
    std::vector<std::string> records = data == wrapped.end() ? std::vector<std::string>() : ths_data_records(*data);
    const auto years = wrapped.find("year");
    Json year_map = years != wrapped.end() && !loosely_empty(*years) ? *years : Json::object();
    return {std::move(records), std::move(year_map)};
}

std::set<int> _ths_year_list(const Json& year_map)
{
    if (!year_map.is_object())
        throw std::runtime_error("ths year list is not an object");
    std::set<int> years;
    for (auto it = year_map.begin(); it != year_map.end(); ++it) {
        const std::string& text = it.key();
        if (!text.empty() && text.size() <= 9 && decimal_digits(text) == text)
            years.insert(std::stoi(text));
    }
    return years;
}

std::set<int> _ths_avail_years(const std::string& mkt_code, const std::string& type_code)
{
    const auto key = std::make_pair(mkt_code, type_code);
    const double now = wall_seconds();
    std::optional<std::set<int>> stale;
    {
        std::lock_guard lock(g_ths_year_mutex);
        const auto it = g_ths_year_cache.find(key);
        if (it != g_ths_year_cache.end()) {
            if (now - it->second.fetched_at < _THS_YEAR_TTL)
                return it->second.years;
            stale = it->second.years;
        }
    }
    Json year_map;
    try {
        year_map = _ths_records(mkt_code, type_code).second;
    } catch (const std::exception&) {
        return stale.value_or(std::set<int>());
    }
    const std::set<int> years = _ths_year_list(year_map);
    std::lock_guard lock(g_ths_year_mutex);
    g_ths_year_cache[key] = ThsYearEntry{years, now};
    return years;
}

void clear_ths_year_cache()
{
    std::lock_guard lock(g_ths_year_mutex);
    g_ths_year_cache.clear();
}

BarList _ths_bars(const std::vector<std::vector<std::string>>& lists, std::int64_t s, std::int64_t e)
{
    std::map<std::int64_t, ThsBar> bar_map;
    for (const auto& records : lists) {
        for (const std::string& record : records) {
            const std::vector<std::string> fields = split_commas(record);
            if (fields.size() < 6)
                continue;
            const std::string stamp = decimal_digits(fields[0]);
            if (stamp.size() != 8 && stamp.size() != 12)
                continue;
            const auto open = finite_number_text(fields[1]);
            const auto high = finite_number_text(fields[2]);
            const auto low = finite_number_text(fields[3]);
            const auto close = finite_number_text(fields[4]);
            const auto volume = fields[5].empty() ? std::optional<double>(0.0) : finite_number_text(fields[5]);
            if (!open || !high || !low || !close || !volume || *close <= 0 || *open <= 0)
                continue;
            bar_map[std::stoll(stamp)] = ThsBar{*open, *high, *low, *close, *volume};
        }
    }

    BarList bars;
    std::optional<double> prev_close;
    for (const auto& [stamp, bar] : bar_map) {
        const std::int64_t day = stamp_day(stamp);
        if ((s && day < s) || (e && day > e))
            continue;
        bars.push_back(_mk_bar(stamp, bar.open, bar.high, bar.low, bar.close, bar.volume, prev_close));
        prev_close = bar.close;
    }
    return bars;
}

BarList fetch_ths(const std::string& code6, const std::string& start, const std::string& end,
                  const std::string& frequency, const std::string& fq)
{
    const std::string c = _norm_code(code6);
    if (QString::fromStdString(c).size() != 6)
        return {};
    const int minutes = freq_minutes(frequency);
    if (minutes == 0 && _is_minute_token(frequency))
        return {};
    const std::string_view level = table_lookup(_THS_ASK_FREQ, minutes, std::string_view());
    if (level.empty())
        return {};
    const auto types = table_lookup(_THS_TYPES, level, std::array<std::string_view, 3>{});
    const std::string type_code(types[static_cast<std::size_t>(_fq_variant(fq))]);
    const std::string mkt = _ths_mkt_code(c);
    if (mkt.empty())
        return {};

    const std::int64_t s = leading_day_int(start);
    const std::int64_t e = leading_day_int(end);
    const std::int64_t today = _today_ymd_int();
    std::int64_t lo = (s ? s : today) / 10000;
    std::int64_t hi = (e ? std::min(e, today) : today) / 10000;
    if (hi < lo)
        lo = hi;
    if (lo < 1990)
        lo = 1990;
    std::vector<std::int64_t> window;
    for (std::int64_t year = lo; year <= hi; ++year)
        window.push_back(year);
    if (window.size() > kThsMaxYears)
        window.erase(window.begin(), window.end() - kThsMaxYears);

    const std::set<int> avail = _ths_avail_years(mkt, type_code);
    std::vector<std::vector<std::string>> lists;
    try {
        lists.push_back(_ths_records(mkt, type_code).first);
    } catch (const std::exception&) {
        lists.emplace_back();
    }
    for (const std::int64_t year : window) {
        if (!avail.empty() && !avail.count(static_cast<int>(year)))
            continue;
        try {
            auto records = _ths_records(mkt, type_code, std::to_string(year)).first;
            if (!records.empty())
                lists.push_back(std::move(records));
        } catch (const std::exception&) {
            // A missing year file costs only that year.
        }
    }

    return _ths_bars(lists, s, e);
}

} // namespace brindle::bt
