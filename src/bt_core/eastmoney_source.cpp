#include "bt_core/eastmoney_source.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "Calendar/core/json_depth.h"
#include "bt_core/browser_http.h"
#include "bt_core/engine_tables.h"
#include "bt_core/keepalive_transport.h"
#include "bt_core/source_endpoints.h"
#include "bt_core/source_values.h"
#include "bt_core/stock_codes.h"

namespace brindle::bt {

namespace {

using Json = nlohmann::ordered_json;

constexpr double kEmTolerance = 0.000001;
constexpr double kEmTimeout = 6.0;

std::string em_level_key(const std::string& frequency, int minutes)
{
    if (minutes == 0) {
        if (frequency == "1w" || frequency == "week")
            return "1w";
        if (frequency == "1M" || frequency == "month")
            return "1M";
        return "1d";
    }
    switch (minutes) {
    case 1:
        return "1m";
    case 5:
        return "5m";
    case 15:
        return "15m";
    case 30:
        return "30m";
    case 60:
        return "60m";
    default:
        return {};
    }
}

struct EmBar {
    double open, high, low, close, volume;
};

} // namespace

std::string _em_secid(const std::string& code6)
{
    const char first = code6.empty() ? '\0' : code6[0];
    const bool shanghai = first == '6' || first == '9' || first == '5' || first == '7';
    return (shanghai ? "1." : "0.") + code6;
}

std::string _em_kline_path(const std::string& code6, const std::string& start, const std::string& end,
                           const std::string& frequency, const std::string& fq)
{
    const std::string c = _norm_code(code6);
    if (QString::fromStdString(c).size() != 6)
        return {};
    const int minutes = freq_minutes(frequency);
    if (minutes == 0 && _is_minute_token(frequency))
        return {};
    const int klt = table_lookup(_EM_KLT, em_level_key(frequency, minutes), 0);
    if (klt == 0)
        return {};
    const std::int64_t first_day = leading_day_int(start);
    std::int64_t last_day = leading_day_int(end);
    if (last_day == 0)
        last_day = 20500101;
    const std::string fq_token = QString::fromUtf8(fq).trimmed().toLower().toStdString();
    const int fqt = table_lookup(_EM_FQT, fq_token, 1);
    char path[512];
    std::snprintf(path, sizeof path,
                  "/api/qt/stock/kline/get?secid=%s&ut=%s&fields1=f1,f2,f3,f4,f5,f6"
                  "&fields2=f51,f52,f53,f54,f55,f56,f57,f58&klt=%d&fqt=%d&beg=%lld&end=%lld&lmt=%d",
                  _em_secid(c).c_str(), std::string(_EM_UT).c_str(), klt, fqt, static_cast<long long>(first_day),
                  static_cast<long long>(last_day), 60000);
    return path;
}

BarList _em_answer_bars(const std::string& body, const std::string& start, const std::string& end)
{
    const Json reply = parse_json_text(_decode_web_text(body));
    if (reply.is_discarded())
        return {};
    if (!reply.is_object())
        throw std::runtime_error("eastmoney reply is not an object");
    const auto data = reply.find("data");
    if (data == reply.end() || loosely_empty(*data))
        return {};
    if (!data->is_object())
        throw std::runtime_error("eastmoney reply data is not an object");
    const auto klines = data->find("klines");
    if (klines == data->end() || loosely_empty(*klines) || !klines->is_array())
        return {};

    const std::int64_t first_day = leading_day_int(start);
    std::int64_t last_day = leading_day_int(end);
    if (last_day == 0)
        last_day = 20500101;
    std::map<std::int64_t, EmBar> bar_map;
    for (const Json& row : *klines) {
        const std::vector<std::string> fields = split_commas(value_text(row));
        if (fields.size() < 6)
            continue;
        const std::string stamp = decimal_digits(fields[0]);
        if (stamp.size() != 8 && stamp.size() != 12)
            continue;
        const auto open = finite_number_text(fields[1]);
        const auto close = finite_number_text(fields[2]);
        const auto high = finite_number_text(fields[3]);
        const auto low = finite_number_text(fields[4]);
        const auto volume = fields[5].empty() ? std::optional<double>(0.0) : finite_number_text(fields[5]);
        if (!open || !close || !high || !low || !volume || *open <= 0 || *close <= 0)
            continue;
        if (!(*low <= std::min(*open, *close) + kEmTolerance && std::max(*open, *close) <= *high + kEmTolerance))
            continue;
        bar_map[std::stoll(stamp)] = EmBar{*open, *high, *low, *close, *volume};
    }

    BarList bars;
    std::optional<double> prev_close;
    for (const auto& [stamp, bar] : bar_map) {
        const std::int64_t day = stamp_day(stamp);
        if ((first_day && day < first_day) || day > last_day)
            continue;
        bars.push_back(_mk_bar(stamp, bar.open, bar.high, bar.low, bar.close, bar.volume, prev_close));
        prev_close = bar.close;
    }
    return bars;
}

BarList fetch_eastmoney(const std::string& code6, const std::string& start, const std::string& end,
                        const std::string& frequency, const std::string& fq)
{
    const std::string path = _em_kline_path(code6, start, end, frequency, fq);
    if (path.empty())
        return {};
    const SourceEndpoints endpoints = source_endpoints();
    std::string body = _ipv4_http_get(endpoints.eastmoney_host, path, kEmTimeout, endpoints.eastmoney_port);
    if (body.empty()) {
        const std::string port =
            endpoints.eastmoney_port == 443 ? std::string() : ":" + std::to_string(endpoints.eastmoney_port);
        try {
            body = _tencent_http_get("https://" + endpoints.eastmoney_host + port + path, kEmTimeout);
        } catch (const std::exception&) {
            body.clear();
        }
    }
    if (body.empty())
        return {};
    return _em_answer_bars(body, start, end);
}

} // namespace brindle::bt
