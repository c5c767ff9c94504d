#pragma once
// Reading the JSON replies of the market services (parsers only; keeps
// nlohmann out of the public headers of the layer).
#include <QString>

#include <nlohmann/json.hpp>

namespace brindle {

using MarketJson = nlohmann::ordered_json;

class MarketJsonReader {
public:
    // The whole text as one JSON value; throws std::runtime_error when it is
    // no JSON.
    static MarketJson parse(const QString& raw);
    // True for null, false, 0, "" and empty arrays and objects: the values a
    // service sends for "nothing here".
    static bool is_blank(const MarketJson& value);
    // Member `name` of `parent` as an object: an empty object when missing
    // or blank; throws std::runtime_error when it holds another value.
    // `parent` must be an object (throws otherwise).
    static MarketJson object_member(const MarketJson& parent, const char* name);
    static MarketJson object_member(const MarketJson& parent, const std::string& name);
    // The text form of a scalar member as the services mean it: a string as
    // it is, a number in its shortest form, anything else empty.
    static QString text(const MarketJson& value);
};

} // namespace brindle
