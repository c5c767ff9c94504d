#include "Calendar/marketdata/market_json.h"

#include "Calendar/core/json_depth.h"

#include <QLocale>

#include <stdexcept>

namespace brindle {

MarketJson MarketJsonReader::parse(const QString& raw)
{
    const QByteArray utf8 = raw.toUtf8();
    if (json_nesting_too_deep(utf8.toStdString()))
        throw std::runtime_error("invalid JSON reply: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    try {
        return MarketJson::parse(utf8.constData(), utf8.constData() + utf8.size());
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("invalid JSON reply: ") + e.what());
    }
}

bool MarketJsonReader::is_blank(const MarketJson& value)
{
    if (value.is_null())
        return true;
    if (value.is_boolean())
        return !value.get<bool>();
    if (value.is_number())
        return value.get<double>() == 0;
    if (value.is_string() || value.is_array() || value.is_object())
        return value.empty();
    return false;
}

MarketJson MarketJsonReader::object_member(const MarketJson& parent, const std::string& name)
{
    if (!parent.is_object())
        throw std::runtime_error("unexpected reply shape: no object around \"" + name + "\"");
    const auto it = parent.find(name);
    if (it == parent.end() || is_blank(*it))
        return MarketJson::object();
    if (!it->is_object())
        throw std::runtime_error("unexpected reply shape: \"" + name + "\" is no object");
    return *it;
}

MarketJson MarketJsonReader::object_member(const MarketJson& parent, const char* name)
{
    return object_member(parent, std::string(name));
}

QString MarketJsonReader::text(const MarketJson& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    if (value.is_number_integer())
        return QString::number(value.get<long long>());
    if (value.is_number_float())
        return QString::number(value.get<double>(), 'g', QLocale::FloatingPointShortest);
    return {};
}

} // namespace brindle
