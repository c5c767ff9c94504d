#pragma once
// The THS K-line source, second of the online chain: static JSONP line
// files per instrument, level/adjustment and year, plus a "last" file that
// lists the years with files. Daily, 30-, 60- and 1-minute bars. Transport
// and format failures cost only their file; the one failure that escapes
// is a "year" member that is neither empty nor an object.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "bt_core/bar_record.h"

namespace brindle::bt {

BarList fetch_ths(const std::string& code6, const std::string& start = {}, const std::string& end = {},
                  const std::string& frequency = "1d", const std::string& fq = {});

// 0 forward-adjusted (also for unknown texts), 1 unadjusted, 2 backward.
int _fq_variant(const std::string& fq);
// "hs_" + six digits, or empty.
std::string _ths_mkt_code(const std::string& code6);
// (records, year map) of one file; `year` empty reads "last.js". Transport
// failures and error statuses throw; a file without the wrapper or with
// bad JSON gives nothing; wrapped JSON that is no object throws.
std::pair<std::vector<std::string>, nlohmann::ordered_json> _ths_records(const std::string& mkt_code,
                                                                         const std::string& type_code,
                                                                         const std::string& year = {},
                                                                         double timeout = 8.0);
// (records, year map) of one file's text, as _ths_records reads it.
std::pair<std::vector<std::string>, nlohmann::ordered_json> _ths_file_records(const std::string& text);
// The years a year map names; throws std::runtime_error when it is no object.
std::set<int> _ths_year_list(const nlohmann::ordered_json& year_map);
// The bars of the files' records, one per stamp (a later list wins), inside
// the window (0 for an open end).
BarList _ths_bars(const std::vector<std::vector<std::string>>& lists, std::int64_t s, std::int64_t e);
// Years with files, cached 1800 s per (market code, type code).
std::set<int> _ths_avail_years(const std::string& mkt_code, const std::string& type_code);

void clear_ths_year_cache();

} // namespace brindle::bt
