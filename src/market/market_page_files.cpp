#include "market/market_page_files.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/crash_log.h"

namespace brindle {

namespace {

constexpr int kIntervalSeconds[] = {3, 5, 10, 30, 60};

// The truth of a stored "pinned": null, false, 0 and empty values are false.
bool page_files_truthy(const Json& v)
{
    if (v.is_null())
        return false;
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number())
        return v.get<double>() != 0;
    if (v.is_string() || v.is_array() || v.is_object())
        return !v.empty();
    return true;
}

// A stored text member as text; a number in a hand-edited file keeps its
// written form.
QString page_files_text(const Json& item, const char* name)
{
    const auto it = item.find(name);
    if (it == item.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

} // namespace

Json market_settings_default()
{
    Json cols = Json::object();
    for (const char* c : {"0", "2", "3", "4", "6", "7", "8", "9"})
        cols[c] = true;
    return Json{
        {"up_color", "#e53935"},     {"down_color", "#2e7d32"}, {"text_color", "#333333"}, {"bg_color", "#ffffff"},
        {"header_color", "#333333"}, {"show_curve", true},      {"hover_chart", true},     {"interval", 1},
        {"cols_visible", cols}};
}

int market_interval_index(const Json& settings)
{
    const auto it = settings.find("interval");
    if (it == settings.end() || !it->is_number_integer())
        return 1;
    const long long idx = it->get<long long>();
    return idx >= 0 && idx <= 4 ? static_cast<int>(idx) : 1;
}

int market_interval_seconds(const Json& settings)
{
    return kIntervalSeconds[market_interval_index(settings)];
}

bool market_column_visible(const Json& settings, int column)
{
    if (column == 1 || column == 5)
        return true;
    const auto cols = settings.find("cols_visible");
    if (cols == settings.end() || !cols->is_object())
        return true;
    const auto it = cols->find(std::to_string(column));
    return it == cols->end() || page_files_truthy(*it);
}

MarketPageFiles::MarketPageFiles(const QString& folder)
    : watch_path_(QDir(folder).filePath(QStringLiteral("market_watchlist.json"))),
      settings_path_(QDir(folder).filePath(QStringLiteral("market_settings.json")))
{
}

std::vector<WatchItem> MarketPageFiles::load_watch()
{
    std::vector<WatchItem> items;
    try {
        const JsonLoadResult loaded = load_json_ex(watch_path_, Json::array());
        watch_guard_.remember(watch_path_, loaded.status);
        if (loaded.status != JsonLoadStatus::Ok)
            return {};
        if (!loaded.value.is_array()) {
            watch_guard_.remember(watch_path_, JsonLoadStatus::Unreadable);
            return {};
        }
        for (const Json& el : loaded.value) {
            if (!el.is_object()) {
                watch_guard_.remember(watch_path_, JsonLoadStatus::Unreadable);
                return {};
            }
            const auto pinned = el.find("pinned");
            items.push_back({page_files_text(el, "key"), page_files_text(el, "name"), page_files_text(el, "code"),
                             pinned != el.end() && page_files_truthy(*pinned)});
        }
    } catch (...) {
        _log_exc(QStringLiteral("MarketPageFiles.load_watch"));
        return {};
    }
    return items;
}

void MarketPageFiles::save_watch(const std::vector<WatchItem>& items)
{
    Json list = Json::array();
    for (const WatchItem& w : items)
        list.push_back(Json{{"key", w.key.toStdString()},
                            {"name", w.name.toStdString()},
                            {"code", w.code.toStdString()},
                            {"pinned", w.pinned}});
    watch_guard_.before_write(watch_path_);
    write_file_atomic(watch_path_, QByteArray::fromStdString(dump_json(list, JsonFormat{2, false, false})));
}

Json MarketPageFiles::load_settings()
{
    Json settings = market_settings_default();
    try {
        const JsonLoadResult loaded = load_json_ex(settings_path_, Json::object());
        settings_guard_.remember(settings_path_, loaded.status);
        if (loaded.status != JsonLoadStatus::Ok || !loaded.value.is_object())
            return settings;
        for (const auto& [name, value] : loaded.value.items())
            settings[name] = value;
    } catch (...) {
        _log_exc(QStringLiteral("MarketPageFiles.load_settings"));
        return market_settings_default();
    }
    return settings;
}

void MarketPageFiles::save_settings(const Json& settings)
{
    settings_guard_.before_write(settings_path_);
    write_file_atomic(settings_path_, QByteArray::fromStdString(dump_json(settings, JsonFormat{2, false, false})));
}

} // namespace brindle
