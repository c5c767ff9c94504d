#include "bt_core/answer_rows.h"

#include <QString>

#include <array>
#include <cmath>
#include <span>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bt_core/answer_tree.h"
#include "bt_core/source_values.h"

namespace brindle::bt {

namespace {

using Json = nlohmann::ordered_json;
using Node = msgpack::object;

bool is_text(const Node& node)
{
    return node.type == msgpack::type::STR;
}

std::string_view text_of(const Node& node)
{
    return {node.via.str.ptr, node.via.str.size};
}

bool is_integer(const Node& node)
{
    return node.type == msgpack::type::POSITIVE_INTEGER || node.type == msgpack::type::NEGATIVE_INTEGER;
}

std::optional<double> number_of(const Node& node)
{
    switch (node.type) {
    case msgpack::type::POSITIVE_INTEGER:
        return static_cast<double>(node.via.u64);
    case msgpack::type::NEGATIVE_INTEGER:
        return static_cast<double>(node.via.i64);
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
        return std::isfinite(node.via.f64) ? std::optional(node.via.f64) : std::nullopt;
    case msgpack::type::STR:
        return finite_number_text(std::string(text_of(node)));
    default:
        return std::nullopt;
    }
}

// A date that is a number or a text of digits.
std::optional<std::int64_t> answer_date(const Node* date)
{
    if (!date)
        return std::nullopt;
    if (date->type == msgpack::type::POSITIVE_INTEGER)
        return static_cast<std::int64_t>(date->via.u64);
    if (date->type == msgpack::type::NEGATIVE_INTEGER)
        return date->via.i64;
    if (date->type == msgpack::type::FLOAT32 || date->type == msgpack::type::FLOAT64) {
        const double value = date->via.f64;
        if (!std::isfinite(value) || std::fabs(value) > 9.0e18)
            return std::nullopt;
        return static_cast<std::int64_t>(std::trunc(value));
    }
    if (is_text(*date)) {
        std::string_view text = text_of(*date);
        const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        while (!text.empty() && blank(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && blank(text.back()))
            text.remove_suffix(1);
        if (text.empty() || text.size() > 18)
            return std::nullopt;
        std::int64_t value = 0;
        for (const char c : text) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value;
    }
    return std::nullopt;
}

std::optional<double> answer_close(const Node* close)
{
    const auto value = close ? number_of(*close) : std::nullopt;
    if (!value || *value <= 0)
        return std::nullopt;
    return value;
}

// The fields a record may carry, by their lower-case names.
enum Field { kDate, kOpen, kHigh, kLow, kClose, kVolume, kAmount, kPctChg, kPreClose, kTurnover, kPb, kPeTtm, kFields };

std::optional<Field> field_named(std::string_view key)
{
    static constexpr std::array<std::string_view, kFields> kNames = {
        "date", "open", "high", "low", "close", "volume", "amount", "pct_chg", "pre_close", "turnover", "pb", "pe_ttm"};
    if (key.size() > 9)
        return std::nullopt;
    char lower[9];
    for (std::size_t i = 0; i < key.size(); ++i)
        lower[i] = (key[i] >= 'A' && key[i] <= 'Z') ? char(key[i] - 'A' + 'a') : key[i];
    const std::string_view name(lower, key.size());
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name)
            return static_cast<Field>(i);
    return std::nullopt;
}

// A record's values by field; a later key that lower-cases alike wins.
using Record = std::array<const Node*, kFields>;

void add_bar(BarList& bars, const Record& record)
{
    const auto date = answer_date(record[kDate]);
    if (!date)
        return;
    const auto close = answer_close(record[kClose]);
    if (!close)
        return;
    BarRecord bar;
    bar.date = *date;
    bar.close = *close;
    const auto set = [&record](BarNumber& field, Field which) {
        if (record[which])
            field = number_of(*record[which]);
    };
    set(bar.open, kOpen);
    set(bar.high, kHigh);
    set(bar.low, kLow);
    set(bar.volume, kVolume);
    if (record[kVolume])
        bar.volume_is_integer = is_integer(*record[kVolume]);
    set(bar.amount, kAmount);
    set(bar.pct_chg, kPctChg);
    set(bar.pre_close, kPreClose);
    set(bar.turnover, kTurnover);
    set(bar.pb, kPb);
    set(bar.pe_ttm, kPeTtm);
    bars.push_back(bar);
}

void put_member(Record& record, const Node& key, const Node& value)
{
    if (!is_text(key))
        return;
    if (const auto field = field_named(text_of(key)))
        record[*field] = &value;
}

Record object_record(const Node& element)
{
    Record record{};
    if (element.type == msgpack::type::MAP) {
        for (std::uint32_t i = 0; i < element.via.map.size; ++i)
            put_member(record, element.via.map.ptr[i].key, element.via.map.ptr[i].val);
        return record;
    }
    if (element.type != msgpack::type::ARRAY)
        throw std::runtime_error("answer row is not a record");
    for (std::uint32_t i = 0; i < element.via.array.size; ++i) {
        const Node& pair = element.via.array.ptr[i];
        if (pair.type != msgpack::type::ARRAY || pair.via.array.size != 2 || !is_text(pair.via.array.ptr[0]))
            throw std::runtime_error("answer row is not a record");
        put_member(record, pair.via.array.ptr[0], pair.via.array.ptr[1]);
    }
    return record;
}

BarList positional_rows(const Node& rows)
{
    BarList bars;
    bars.reserve(rows.via.array.size);
    for (std::uint32_t r = 0; r < rows.via.array.size; ++r) {
        const Node& element = rows.via.array.ptr[r];
        if (element.type != msgpack::type::ARRAY)
            throw std::runtime_error("answer row cannot be read by position");
        if (element.via.array.size < 5)
            continue;
        static constexpr Field kColumns[] = {kDate, kOpen, kHigh, kLow, kClose, kVolume, kAmount};
        Record record{};
        for (std::uint32_t i = 0; i < 7 && i < element.via.array.size; ++i)
            record[kColumns[i]] = &element.via.array.ptr[i];
        add_bar(bars, record);
    }
    return bars;
}

bool is_map(const Node& node)
{
    return node.type == msgpack::type::MAP;
}

bool record_pair(const Node& element)
{
    return element.type == msgpack::type::ARRAY && element.via.array.size >= 2 && is_map(element.via.array.ptr[1]);
}

BarList tree_rows(const Node& data)
{
    const Node* rows = &data;
    if (is_map(data)) {
        rows = nullptr;
        for (std::uint32_t i = 0; i < data.via.map.size && !rows; ++i)
            if (data.via.map.ptr[i].val.type == msgpack::type::ARRAY)
                rows = &data.via.map.ptr[i].val;
        if (!rows)
            return {};
    }
    if (rows->type != msgpack::type::ARRAY || rows->via.array.size == 0)
        return {};
    const std::span<const Node> elements(rows->via.array.ptr, rows->via.array.size);
    const Node& first = elements.front();
    BarList bars;
    if (first.type == msgpack::type::ARRAY && first.via.array.size == 2 && is_map(first.via.array.ptr[1])) {
        for (const Node& element : elements)
            if (record_pair(element))
                add_bar(bars, object_record(element.via.array.ptr[1]));
        return bars;
    }
    if (first.type == msgpack::type::ARRAY)
        return positional_rows(*rows);
    if (!is_map(first))
        return {};
    bars.reserve(elements.size());
    for (const Node& element : elements)
        add_bar(bars, object_record(element));
    return bars;
}

bool matches_any(const QString& text, std::initializer_list<const char*> list)
{
    for (const char* item : list)
        if (text == QString::fromUtf8(item))
            return true;
    return false;
}

} // namespace

BarList decode_answer_bars(const std::string& body)
{
    const AnswerTree tree = decode_answer_tree(body);
    return tree_rows(tree.root);
}

bool answer_has_values(const std::string& body)
{
    const AnswerTree tree = decode_answer_tree(body);
    return (tree.root.type == msgpack::type::ARRAY && tree.root.via.array.size > 0)
        || (is_map(tree.root) && tree.root.via.map.size > 0);
}

BarList _normalize_json_rows(const Json& data)
{
    const std::vector<std::uint8_t> packed = Json::to_msgpack(data);
    const AnswerTree tree = decode_msgpack_tree(reinterpret_cast<const char*>(packed.data()), packed.size());
    return tree_rows(tree.root);
}

std::optional<std::string> _freq_table(const std::string& frequency)
{
    if (frequency == "1M")
        return std::nullopt;
    const QString lower = QString::fromUtf8(frequency).toLower();
    if (matches_any(lower, {"1d", "day", "日线", "d"}))
        return std::string("日k");
    if (matches_any(lower,
                    {"1m", "1分钟", "1min", "5m", "5分钟", "5min", "15m", "15分钟", "15min", "30m", "30分钟", "30min",
                     "60m", "60分钟", "60min"}))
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

} // namespace brindle::bt
