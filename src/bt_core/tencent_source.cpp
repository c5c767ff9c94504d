#include "bt_core/tencent_source.h"

#include <QDate>
#include <QString>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "Calendar/core/json_depth.h"
#include "bt_core/browser_http.h"
#include "bt_core/engine_tables.h"
#include "bt_core/source_endpoints.h"
#include "bt_core/source_values.h"
#include "bt_core/stock_codes.h"

namespace brindle::bt {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kTencentMaxDayPages = 24;
constexpr double kTencentTimeout = 15.0;

std::string tencent_period(const std::string& frequency)
{
    if (frequency == "1d" || frequency == "day" || frequency == "日线")
        return "day";
    if (frequency == "1w" || frequency == "week")
        return "week";
    if (frequency == "1M" || frequency == "month")
        return "month";
    return "day";
}

std::string tencent_minute_period(int minutes)
{
    switch (minutes) {
    case 1:
        return "m1";
    case 5:
        return "m5";
    case 15:
        return "m15";
    case 30:
        return "m30";
    case 60:
        return "m60";
    default:
        return {};
    }
}

std::string tencent_fq_alias(const std::string& fq)
{
    const std::string token = QString::fromUtf8(fq).trimmed().toLower().toStdString();
    if (token.empty() || token == "bfq" || token == "none" || token == "no" || token == "0" || token == "不复权")
        return {};
    if (token == "hfq" || token == "后复权")
        return "hfq";
    if (token == "qfq" || token == "前复权")
        return "qfq";
    return token;
}

// The instrument node of a reply; throws when the reply or its "data" is
// not an object, null when the node is missing or no object.
const Json* tencent_node(const Json& reply, const std::string& key)
{
    if (!reply.is_object())
        throw std::runtime_error("tencent reply is not an object");
    const auto data = reply.find("data");
    if (data == reply.end() || loosely_empty(*data))
        return nullptr;
    if (!data->is_object())
        throw std::runtime_error("tencent reply data is not an object");
    const auto node = data->find(key);
    return node != data->end() && node->is_object() ? &*node : nullptr;
}

// The rows of one answer's body; `pick` chooses the rows of the
// instrument's node. Empty for no JSON, no node or no rows.
template <typename Pick> Json tencent_answer_rows(const std::string& body, const std::string& key, Pick pick)
{
    const Json reply = parse_json_text(body);
    if (reply.is_discarded())
        return Json::array();
    const Json* node = tencent_node(reply, key);
    if (!node)
        return Json::array();
    Json rows = pick(*node);
    return rows.is_array() ? rows : Json::array();
}

// One page over a list of host prefixes: the first host whose answer has
// rows; `rows_of` reads an answer's body.
template <typename RowsOf>
Json tencent_page(const std::array<std::string, 2>& prefixes, const std::string& param, RowsOf rows_of)
{
    for (const std::string& prefix : prefixes) {
        std::string body;
        try {
            body = _tencent_http_get(prefix + param, kTencentTimeout);
        } catch (const std::exception&) {
            continue;
        }
        Json rows = rows_of(body);
        if (!rows.empty())
            return rows;
    }
    return Json::array();
}

struct TencentRowValues {
    double open, high, low, close, volume;
};

// The prices of a raw row, or nullopt when one is no number or the close
// is not above 0.
std::optional<TencentRowValues> tencent_row_values(const Json& row)
{
    const auto open = finite_number(row[1]);
    const auto close = finite_number(row[2]);
    const auto high = finite_number(row[3]);
    const auto low = finite_number(row[4]);
    std::optional<double> volume = 0.0;
    if (!loosely_empty(row[5]))
        volume = finite_number(row[5]);
    if (!open || !close || !high || !low || !volume || *close <= 0)
        return std::nullopt;
    return TencentRowValues{*open, *high, *low, *close, *volume};
}

bool tencent_row_shape(const Json& row)
{
    return row.is_array() && row.size() >= 6;
}

BarList tencent_day_walk(const std::string& key, const std::string& code_start, const std::string& code_end,
                         const std::string& frequency, const std::string& fq)
{
    const std::string period = tencent_period(frequency);
    const std::int64_t want_start = leading_day_int(code_start);
    const std::int64_t want_end = leading_day_int(code_end);
    const std::string requested = tencent_fq_alias(fq);
    std::vector<std::string> trial = {requested};
    for (const char* other : {"", "hfq", "qfq"})
        if (requested != other)
            trial.emplace_back(other);

    std::string cur_end = _dash_ymd(code_end);
    Json page = Json::array();
    std::string chosen;
    for (const std::string& adjustment : trial) {
        page = _tencent_kline_page(key, period, adjustment, cur_end, 640);
        if (!page.empty()) {
            chosen = adjustment;
            break;
        }
    }
    if (page.empty())
        return {};

    std::map<std::int64_t, Json> page_map;
    for (int number = 0; number < kTencentMaxDayPages; ++number) {
        if (number > 0) {
            page = _tencent_kline_page(key, period, chosen, cur_end, 640);
            if (page.empty())
                break;
        }
        const std::optional<std::int64_t> earliest = _tencent_fold_day_rows(page, page_map);
        if (!earliest || want_start == 0 || *earliest <= want_start)
            break;
        cur_end = _dash_ymd(std::to_string(_prev_day_int(std::to_string(*earliest))));
        if (cur_end.empty())
            break;
    }

    return _tencent_day_bars(page_map, want_start, want_end);
}

BarList tencent_minute_walk(const std::string& key, int minutes, const std::string& code_start,
                            const std::string& code_end)
{
    const std::string per = tencent_minute_period(minutes);
    if (per.empty())
        return {};
    const std::int64_t s_int = leading_day_int(code_start);
    const std::int64_t e_int = leading_day_int(code_end);
    if (s_int && _tencent_minute_page(key, per, std::to_string(s_int) + "1501", _MINUTE_PAGE).empty())
        return {};
    std::string cut = e_int && e_int < _today_ymd_int() ? std::to_string(e_int) + "1501" : std::string();

    std::map<std::int64_t, Json> page_map;
    for (int number = 0; number < _MINUTE_MAX_PAGES; ++number) {
        const Json rows = _tencent_minute_page(key, per, cut, _MINUTE_PAGE);
        if (rows.empty())
            break;
        const std::optional<std::int64_t> earliest = _tencent_fold_minute_rows(rows, page_map);
        if (!earliest || static_cast<int>(rows.size()) < _MINUTE_PAGE || (s_int && *earliest / 10000 < s_int))
            break;
        cut = std::to_string(*earliest);
    }

    return _tencent_minute_bars(page_map, s_int, e_int);
}

} // namespace

std::string tencent_key(const std::string& code6)
{
    const std::string c = _norm_code(code6);
    if (QString::fromStdString(c).size() != 6 || decimal_digits(c) != c)
        return {};
    for (const char* prefix : {"92", "43", "83", "87", "88", "89"})
        if (c.rfind(prefix, 0) == 0)
            return "bj" + c;
    switch (c[0]) {
    case '6':
    case '9':
    case '5':
    case '7':
        return "sh" + c;
    case '0':
    case '3':
    case '2':
    case '1':
        return "sz" + c;
    default:
        return "sh" + c;
    }
}

std::string _kline_field(const std::string& period, const std::string& fq)
{
    return fq.empty() ? period : fq + period;
}

std::string _dash_ymd(const std::string& s)
{
    const std::string digits = decimal_digits(s);
    if (digits.size() < 8)
        return {};
    return digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2);
}

std::int64_t _prev_day_int(const std::string& yyyymmdd)
{
    const std::string digits = decimal_digits(yyyymmdd);
    if (digits.size() != 8)
        return 0;
    const QDate day(std::stoi(digits.substr(0, 4)), std::stoi(digits.substr(4, 2)), std::stoi(digits.substr(6, 2)));
    if (!day.isValid())
        return 0;
    const QDate before = day.addDays(-1);
    return before.year() * 10000LL + before.month() * 100LL + before.day();
}

Json _tencent_kline_rows(const std::string& body, const std::string& key, const std::string& period,
                         const std::string& fq)
{
    const std::string field = _kline_field(period, fq);
    return tencent_answer_rows(body, key, [&](const Json& node) {
        const auto rows = node.find(field);
        if (rows != node.end() && !loosely_empty(*rows))
            return *rows;
        return node.value(period, Json());
    });
}

Json _tencent_minute_rows(const std::string& body, const std::string& key, const std::string& per)
{
    return tencent_answer_rows(body, key, [&](const Json& node) { return node.value(per, Json()); });
}

std::optional<std::int64_t> _tencent_fold_day_rows(const Json& rows, std::map<std::int64_t, Json>& page_map)
{
    std::optional<std::int64_t> earliest;
    for (const Json& row : rows) {
        if (!tencent_row_shape(row))
            continue;
        const std::string ds = _dash_ymd(value_text(row[0]));
        if (ds.empty())
            continue;
        const std::int64_t date = std::stoll(decimal_digits(ds));
        page_map[date] = row;
        if (!earliest || date < *earliest)
            earliest = date;
    }
    return earliest;
}

std::optional<std::int64_t> _tencent_fold_minute_rows(const Json& rows, std::map<std::int64_t, Json>& page_map)
{
    std::optional<std::int64_t> earliest;
    for (const Json& row : rows) {
        if (!tencent_row_shape(row))
            continue;
        const std::string ts = decimal_digits(value_text(row[0]));
        if (ts.size() < 12)
            continue;
        const std::int64_t stamp = std::stoll(ts.substr(0, 12));
        page_map[stamp] = row;
        if (!earliest || stamp < *earliest)
            earliest = stamp;
    }
    return earliest;
}

BarList _tencent_day_bars(const std::map<std::int64_t, Json>& page_map, std::int64_t want_start, std::int64_t want_end)
{
    BarList bars;
    std::optional<double> prev_close;
    for (const auto& [date, row] : page_map) {
        if ((want_start && date < want_start) || (want_end && date > want_end))
            continue;
        const auto values = tencent_row_values(row);
        if (!values)
            continue;
        bars.push_back(
            _mk_bar(date, values->open, values->high, values->low, values->close, values->volume, prev_close));
        prev_close = values->close;
    }
    return bars;
}

BarList _tencent_minute_bars(const std::map<std::int64_t, Json>& page_map, std::int64_t s_int, std::int64_t e_int)
{
    BarList bars;
    std::optional<double> prev_close;
    for (const auto& [stamp, row] : page_map) {
        const auto values = tencent_row_values(row);
        if (!values)
            continue;
        const std::int64_t day = stamp / 10000;
        if ((!s_int || day >= s_int) && (!e_int || day <= e_int))
            bars.push_back(
                _mk_bar(stamp, values->open, values->high, values->low, values->close, values->volume, prev_close));
        prev_close = values->close;
    }
    return bars;
}

Json _tencent_kline_page(const std::string& key, const std::string& period, const std::string& fq,
                         const std::string& end_dash, int count)
{
    const std::string param = key + "," + period + ",," + end_dash + "," + std::to_string(count) + "," + fq;
    return tencent_page(source_endpoints().tencent_kline_prefixes, param,
                        [&](const std::string& body) { return _tencent_kline_rows(body, key, period, fq); });
}

Json _tencent_minute_page(const std::string& key, const std::string& per, const std::string& cut, int count)
{
    const std::string param = key + "," + per + "," + cut + "," + std::to_string(count);
    return tencent_page(source_endpoints().tencent_mkline_prefixes, param,
                        [&](const std::string& body) { return _tencent_minute_rows(body, key, per); });
}

BarList fetch_tencent(const std::string& code6, const std::string& start, const std::string& end,
                      const std::string& frequency, const std::string& fq)
{
    const std::string key = tencent_key(code6);
    if (key.empty())
        return {};
    const int minutes = freq_minutes(frequency);
    if (minutes == 0 && _is_minute_token(frequency))
        return {};
    if (minutes == 0)
        return tencent_day_walk(key, start, end, frequency, fq);
    return tencent_minute_walk(key, minutes, start, end);
}

} // namespace brindle::bt
