#include "bt_core/answer_rows.h"

#include <QString>

#include <cmath>
#include <stdexcept>

#include <msgpack.hpp>
#include <nlohmann/json.hpp>

#include "Calendar/core/json_depth.h"
#include "bt_core/source_values.h"

namespace brindle::bt {

namespace {

using Json = nlohmann::ordered_json;

// A date that is a number or a text of digits.
std::optional<std::int64_t> answer_date(const Json& date)
{
    if (date.is_number_integer())
        return date.get<std::int64_t>();
    if (date.is_number_float()) {
        const double value = date.get<double>();
        if (!std::isfinite(value) || std::fabs(value) > 9.0e18)
            return std::nullopt;
        return static_cast<std::int64_t>(std::trunc(value));
    }
    if (date.is_string()) {
        const std::string text = QString::fromStdString(date.get<std::string>()).trimmed().toStdString();
        if (text.empty() || text.size() > 18 || decimal_digits(text) != text)
            return std::nullopt;
        return std::stoll(text);
    }
    return std::nullopt;
}

std::optional<double> answer_close(const Json& close)
{
    const auto value = finite_number(close);
    if (!value || *value <= 0)
        return std::nullopt;
    return value;
}

void set_number(std::optional<double>& field, const Json& value)
{
    field = finite_number(value);
}

BarRecord answer_bar(std::int64_t date, double close, const Json& record)
{
    BarRecord bar;
    bar.date = date;
    bar.close = close;
    for (auto it = record.begin(); it != record.end(); ++it) {
        const std::string& key = it.key();
        const Json& value = it.value();
        if (key == "code") {
            if (!value.is_null())
                bar.code = value_text(value);
        } else if (key == "open") {
            set_number(bar.open, value);
        } else if (key == "high") {
            set_number(bar.high, value);
        } else if (key == "low") {
            set_number(bar.low, value);
        } else if (key == "volume") {
            set_number(bar.volume, value);
            bar.volume_is_integer = value.is_number_integer();
        } else if (key == "amount") {
            set_number(bar.amount, value);
        } else if (key == "pct_chg") {
            set_number(bar.pct_chg, value);
        } else if (key == "pre_close") {
            set_number(bar.pre_close, value);
        } else if (key == "turnover") {
            set_number(bar.turnover, value);
        } else if (key == "pb") {
            set_number(bar.pb, value);
        } else if (key == "pe_ttm") {
            set_number(bar.pe_ttm, value);
        }
    }
    return bar;
}

// One element of the object form as a record with lower-case keys; a later
// key that lower-cases alike wins.
Json lowered_record(const Json& element)
{
    Json record = Json::object();
    const auto put = [&record](const std::string& key, const Json& value) {
        record[QString::fromStdString(key).toLower().toStdString()] = value;
    };
    if (element.is_object()) {
        for (auto it = element.begin(); it != element.end(); ++it)
            put(it.key(), it.value());
        return record;
    }
    if (!element.is_array())
        throw std::runtime_error("answer row is not a record");
    for (const Json& pair : element) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string())
            throw std::runtime_error("answer row is not a record");
        put(pair[0].get<std::string>(), pair[1]);
    }
    return record;
}

BarList object_rows(const Json& rows)
{
    BarList bars;
    for (const Json& element : rows) {
        const Json record = lowered_record(element);
        const auto date = answer_date(record.value("date", Json()));
        if (!date)
            continue;
        const auto close = answer_close(record.value("close", Json()));
        if (!close)
            continue;
        bars.push_back(answer_bar(*date, *close, record));
    }
    return bars;
}

BarList positional_rows(const Json& rows)
{
    static const char* const kColumns[] = {"date", "open", "high", "low", "close", "volume", "amount"};
    BarList bars;
    for (const Json& element : rows) {
        if (!element.is_array())
            throw std::runtime_error("answer row cannot be read by position");
        if (element.size() < 5)
            continue;
        Json record = Json::object();
        for (std::size_t i = 0; i < 7 && i < element.size(); ++i)
            record[kColumns[i]] = element[i];
        const auto date = answer_date(record["date"]);
        const auto close = answer_close(record["close"]);
        if (date && close)
            bars.push_back(answer_bar(*date, *close, record));
    }
    return bars;
}

bool record_pair(const Json& element)
{
    return element.is_array() && element.size() >= 2 && element[1].is_object();
}

Json msgpack_to_json(const msgpack::object& object, int depth)
{
    if (depth > 64)
        throw std::runtime_error("answer nested too deeply");
    switch (object.type) {
    case msgpack::type::NIL:
        return nullptr;
    case msgpack::type::BOOLEAN:
        return object.via.boolean;
    case msgpack::type::POSITIVE_INTEGER:
        return object.via.u64;
    case msgpack::type::NEGATIVE_INTEGER:
        return object.via.i64;
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
        return object.via.f64;
    case msgpack::type::STR:
        return std::string(object.via.str.ptr, object.via.str.size);
    case msgpack::type::BIN:
        return std::string(object.via.bin.ptr, object.via.bin.size);
    case msgpack::type::ARRAY: {
        Json array = Json::array();
        for (std::uint32_t i = 0; i < object.via.array.size; ++i)
            array.push_back(msgpack_to_json(object.via.array.ptr[i], depth + 1));
        return array;
    }
    case msgpack::type::MAP: {
        Json map = Json::object();
        for (std::uint32_t i = 0; i < object.via.map.size; ++i) {
            const msgpack::object& key = object.via.map.ptr[i].key;
            const std::string name = key.type == msgpack::type::STR ? std::string(key.via.str.ptr, key.via.str.size)
                                                                     : msgpack_to_json(key, depth + 1).dump();
            map[name] = msgpack_to_json(object.via.map.ptr[i].val, depth + 1);
        }
        return map;
    }
    default:
        throw std::runtime_error("unsupported value in answer");
    }
}

bool matches_any(const QString& text, std::initializer_list<const char*> list)
{
    for (const char* item : list)
        if (text == QString::fromUtf8(item))
            return true;
    return false;
}

}  // namespace

BarList _normalize_json_rows(const Json& data)
{
    const Json* rows = &data;
    if (data.is_object()) {
        rows = nullptr;
        for (const Json& value : data) {
            if (value.is_array()) {
                rows = &value;
                break;
            }
        }
        if (!rows)
            return {};
    }
    if (!rows->is_array() || rows->empty())
        return {};
    const Json& first = rows->front();
    if (first.is_array() && first.size() == 2 && first[1].is_object()) {
        Json records = Json::array();
        for (const Json& element : *rows)
            if (record_pair(element))
                records.push_back(element[1]);
        return object_rows(records);
    }
    if (first.is_array())
        return positional_rows(*rows);
    if (!first.is_object())
        return {};
    return object_rows(*rows);
}

std::optional<std::string> _freq_table(const std::string& frequency)
{
    if (frequency == "1M")
        return std::nullopt;
    const QString lower = QString::fromUtf8(frequency).toLower();
    if (matches_any(lower, {"1d", "day", "日线", "d"}))
        return std::string("日k");
    if (matches_any(lower, {"1m", "1分钟", "1min", "5m", "5分钟", "5min", "15m", "15分钟", "15min", "30m", "30分钟",
                            "30min", "60m", "60分钟", "60min"}))
        return std::string("分钟k");
    return std::nullopt;
}

std::string _freq_level_label(const std::string& frequency)
{
    const QString text = QString::fromUtf8(frequency).trimmed();
    if (text == QStringLiteral("1M"))
        return "月线";
    const QString lower = text.toLower();
    if (matches_any(lower, {"1d", "day", "日线", "d"}))
        return "日线";
    if (matches_any(lower, {"1w", "week", "周线", "w"}))
        return "周线";
    if (matches_any(lower, {"1月", "月线", "month", "1month", "m"}))
        return "月线";
    if (matches_any(lower, {"1m", "1分钟", "1min"}))
        return "1分钟";
    if (matches_any(lower, {"5m", "5分钟", "5min"}))
        return "5分钟";
    if (matches_any(lower, {"15m", "15分钟", "15min"}))
        return "15分钟";
    if (matches_any(lower, {"30m", "30分钟", "30min"}))
        return "30分钟";
    if (matches_any(lower, {"60m", "60分钟", "60min"}))
        return "60分钟";
    return frequency;
}

Json decode_answer(const std::string& body)
{
    // Deeper than the JSON limit counts as not JSON.
    Json parsed = parse_json_text(body);
    if (!parsed.is_discarded())
        return parsed;
    // Limits keep a forged length from allocating gigabytes.
    const msgpack::unpack_limit limits(1u << 24, 1u << 24, 1u << 28, 1u << 28, 1u << 16, 64);
    try {
        std::size_t offset = 0;
        const msgpack::object_handle handle =
            msgpack::unpack(body.data(), body.size(), offset, nullptr, nullptr, limits);
        if (offset != body.size())
            throw std::runtime_error("answer has bytes after its value");
        return msgpack_to_json(handle.get(), 0);
    } catch (const msgpack::unpack_error& e) {
        throw std::runtime_error(std::string("answer is neither JSON nor MessagePack: ") + e.what());
    } catch (const msgpack::type_error& e) {
        throw std::runtime_error(std::string("answer is neither JSON nor MessagePack: ") + e.what());
    }
}

}  // namespace brindle::bt
