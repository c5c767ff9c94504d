#include "Calendar/core/style_values.h"

#include "Calendar/core/config.h"
#include "Calendar/core/crash_log.h"

#include <cmath>
#include <optional>

namespace brindle {
namespace {

struct StyleRange {
    long long lo;
    long long hi;
};

// Wide enough for any hand edit that still draws: a font of size 0 or less
// (or a negative width) would make its text vanish.
StyleRange style_range(const std::string& key)
{
    const auto ends_with = [&key](const char* tail) {
        const std::string t = tail;
        return key.size() >= t.size() && key.compare(key.size() - t.size(), t.size(), t) == 0;
    };
    if (ends_with("_alpha"))
        return {0, 255};
    if (ends_with("_font_size"))
        return {6, 200};
    if (key == "grid_width" || key == "mark_border_radius")
        return {0, 200};
    if (key == "popup_width" || key == "popup_height")
        return {50, 10000};
    return {1, 1000};
}

// A number, or a text spelling a whole number, inside the key's range.
std::optional<long long> usable_style_int(const std::string& key, const Json& value)
{
    std::optional<long long> n;
    if (value.is_number_integer()) {
        n = value.get<long long>();
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && std::fabs(d) < 1e15)
            n = static_cast<long long>(std::trunc(d));
    } else if (value.is_string()) {
        bool ok = false;
        const long long parsed = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            n = parsed;
    }
    const StyleRange range = style_range(key);
    if (n && (*n < range.lo || *n > range.hi))
        n.reset();
    return n;
}

} // namespace

int style_int(const Config& config, const std::string& key)
{
    if (config.contains(key))
        if (const auto n = usable_style_int(key, config.get(key)))
            return int(*n);
    const auto fallback = Config::default_table().find(key);
    return fallback != Config::default_table().end() && fallback->is_number_integer() ? fallback->get<int>() : 0;
}

QString style_text(const Config& config, const std::string& key)
{
    if (config.contains(key))
        if (const Json stored = config.get(key); stored.is_string())
            return QString::fromStdString(stored.get<std::string>());
    const auto fallback = Config::default_table().find(key);
    return fallback != Config::default_table().end() && fallback->is_string()
        ? QString::fromStdString(fallback->get<std::string>())
        : QString();
}

void replace_unusable_style_values(Json& data, const Json& defaults)
{
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        if (!it.value().is_number_integer())
            continue;
        Json& value = data[it.key()];
        if (const auto n = usable_style_int(it.key(), value)) {
            if (!value.is_number_integer())
                value = *n;
            continue;
        }
        _log_note(QStringLiteral("config.json: %1 = %2 is unusable, the default %3 is used")
                      .arg(QString::fromStdString(it.key()), QString::fromStdString(value.dump()),
                           QString::fromStdString(it.value().dump())));
        value = it.value();
    }
}

} // namespace brindle
