#pragma once
// The Tencent K-line source, first of the online chain. Walks the day/week/
// month service back page by page (640 bars, at most 24 pages) or the
// minute service (a probe at the start day, then at most 60 pages),
// joins, de-duplicates, sorts and clips to the window. Bars carry the
// instrument key ("sh600519") as code. A host that fails or answers no JSON
// is passed over; a reply whose top level or "data" is not an object
// throws, which the chain counts as a failure of this source.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "bt_core/bar_record.h"

namespace brindle::bt {

BarList fetch_tencent(const std::string& code6, const std::string& start = {}, const std::string& end = {},
                      const std::string& frequency = "1d", const std::string& fq = {});

// "sh"/"sz"/"bj" + six digits, or empty.
std::string tencent_key(const std::string& code6);
std::string _kline_field(const std::string& period, const std::string& fq);
// YYYY-MM-DD of the first eight digits of a text, or empty.
std::string _dash_ymd(const std::string& s);
// The calendar day before, YYYYMMDD; 0 for no valid date.
std::int64_t _prev_day_int(const std::string& yyyymmdd);

// Rows of one page (an array, empty when no host had rows).
nlohmann::ordered_json _tencent_kline_page(const std::string& key, const std::string& period, const std::string& fq,
                                           const std::string& end_dash, int count);
nlohmann::ordered_json _tencent_minute_page(const std::string& key, const std::string& per, const std::string& cut = {},
                                            int count = 640);

// What a page's walk does with one answer, apart from its transport.
// The rows of one answer's body for the instrument key (an array, empty for
// no JSON or no rows); throws std::runtime_error when its top level or
// "data" is not an object.
nlohmann::ordered_json _tencent_kline_rows(const std::string& body, const std::string& key, const std::string& period,
                                           const std::string& fq);
nlohmann::ordered_json _tencent_minute_rows(const std::string& body, const std::string& key, const std::string& per);
// Adds a page's well-shaped rows to the walk's map by date (YYYYMMDD) or
// minute stamp (YYYYMMDDHHMM); the earliest key added, none for no row.
std::optional<std::int64_t> _tencent_fold_day_rows(const nlohmann::ordered_json& rows,
                                                   std::map<std::int64_t, nlohmann::ordered_json>& page_map);
std::optional<std::int64_t> _tencent_fold_minute_rows(const nlohmann::ordered_json& rows,
                                                      std::map<std::int64_t, nlohmann::ordered_json>& page_map);
// The walk's rows as bars inside the window (0 for an open end).
BarList _tencent_day_bars(const std::map<std::int64_t, nlohmann::ordered_json>& page_map, std::int64_t want_start,
                          std::int64_t want_end);
BarList _tencent_minute_bars(const std::map<std::int64_t, nlohmann::ordered_json>& page_map, std::int64_t s_int,
                             std::int64_t e_int);

} // namespace brindle::bt
