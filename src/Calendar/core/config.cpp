#include "Calendar/core/config.h"

#include "Calendar/core/data_paths.h"
#include "Calendar/core/skins.h"
#include "Calendar/core/style_values.h"
#include "Calendar/core/settings_file_read.h"
#include "Calendar/core/settings_file_write.h"

namespace brindle {
namespace {

struct TextRole {
    const char* prefix;
    const char* family;
    int size;
    const char* weight;
    const char* color;
};

const TextRole kTextRoles[] = {
    {"week", "幼圆", 12, "bold", "#000000"},          {"current_month", "幼圆", 12, "normal", "#000000"},
    {"other_month", "幼圆", 12, "normal", "#a0a0a0"}, {"festival", "幼圆", 10, "normal", "#ff0000"},
    {"task", "幼圆", 10, "normal", "#ff9999"},        {"title", "幼圆", 10, "bold", "#000000"},
    {"right", "幼圆", 10, "normal", "#000000"},       {"status", "幼圆", 10, "normal", "#000000"},
    {"toolbar", "幼圆", 10, "normal", "#000000"},     {"popup", "Microsoft YaHei", 16, "normal", "#f0f0f0"},
};

// Files of older versions stored these weights as Qt's numbers (50, 75, ...).
const char* const kMigratedWeightKeys[] = {
    "week_font_weight", "current_month_font_weight", "other_month_font_weight", "festival_font_weight",
    "task_font_weight", "title_font_weight",         "right_font_weight",       "mark_font_weight",
};

Json make_default_table()
{
    Json d = Json::object();
    for (const TextRole& role : kTextRoles) {
        const std::string p = role.prefix;
        d[p + "_font_family"] = role.family;
        d[p + "_font_size"] = role.size;
        d[p + "_font_weight"] = role.weight;
        d[p + "_text_color"] = role.color;
        d[p + "_alpha"] = 255;
    }
    d["window_bg_color"] = "#f0f0f0";
    d["window_alpha"] = 200;
    d["title_bg_color"] = "#d0d0d0";
    d["title_bg_alpha"] = 255;
    d["right_bg_color"] = "#fafafa";
    d["right_bg_alpha"] = 255;
    d["week_bg_color"] = "#e8e8e8";
    d["week_bg_alpha"] = 255;
    d["calendar_bg_color"] = "#ffffff";
    d["calendar_bg_alpha"] = 255;
    d["today_bg_color"] = "#ffeb3b";
    d["today_bg_alpha"] = 255;
    d["popup_bg_color"] = "#2d2d2d";
    d["popup_bg_alpha"] = 230;
    d["grid_color"] = "#cccccc";
    d["grid_width"] = 1;
    d["icon_button_size"] = 30;
    d["popup_width"] = 500;
    d["popup_height"] = 300;
    d["mark_size"] = 24;
    d["mark_border_radius"] = 12;
    d["mark_bg_alpha"] = 255;
    d["mark_holiday_bg_color"] = "#ff0000";
    d["mark_workday_bg_color"] = "#4caf50";
    d["mark_text_color"] = "#ffffff";
    d["mark_font_family"] = "幼圆";
    d["mark_font_size"] = 16;
    d["mark_font_weight"] = "bold";
    d["current_skin"] = kDefaultSkinName;
    d["reminder_music_file"] = "";
    d["app_icon_file"] = "";
    d["show_reminders_in_right"] = true;
    d["show_notepad_btn"] = true;
    d["window_locked"] = false;
    return d;
}

// An integer weight (true and false as 1 and 0) becomes "bold" from 75 on.
void migrate_numeric_weight(Json& value)
{
    long long weight = 0;
    if (value.is_boolean())
        weight = value.get<bool>() ? 1 : 0;
    else if (value.is_number_unsigned())
        weight = value.get<unsigned long long>() >= 75 ? 75 : 0;
    else if (value.is_number_integer())
        weight = value.get<long long>();
    else
        return;
    value = weight >= 75 ? "bold" : "normal";
}

} // namespace

const Json& Config::default_table()
{
    static const Json table = make_default_table();
    return table;
}

Config::Config()
{
    load();
    const Json& defaults = default_table();
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        if (!data_.contains(it.key()))
            data_[it.key()] = it.value();
    }
    for (const char* key : kMigratedWeightKeys)
        migrate_numeric_weight(data_[key]);
    replace_unusable_style_values(data_, defaults);
}

void Config::load()
{
    const QString path = config_file();
    JsonLoadResult loaded = load_settings_json(path);
    // A top-level array or scalar cannot hold settings: treat it like an
    // unreadable file, so it is kept aside rather than silently replaced.
    if (loaded.status == JsonLoadStatus::Ok && !loaded.value.is_object())
        loaded = {Json::object(), JsonLoadStatus::Unreadable};
    guard_.remember(path, loaded.status);
    data_ = std::move(loaded.value);
}

Json Config::get(const std::string& key, const Json& default_value) const
{
    const auto stored = data_.find(key);
    if (stored != data_.end())
        return *stored;
    if (!default_value.is_null())
        return default_value;
    const auto fallback = default_table().find(key);
    return fallback != default_table().end() ? *fallback : Json();
}

void Config::set(const std::string& key, Json value)
{
    put(key, std::move(value));
    save();
}

void Config::put(const std::string& key, Json value)
{
    data_[key] = std::move(value);
}

bool Config::contains(const std::string& key) const
{
    return data_.contains(key);
}

std::vector<std::string> Config::keys() const
{
    std::vector<std::string> names;
    names.reserve(data_.size());
    for (auto it = data_.begin(); it != data_.end(); ++it)
        names.push_back(it.key());
    return names;
}

void Config::save()
{
    save_settings_json(config_file(), guard_, data_);
}

void Config::reload()
{
    load();
}

std::vector<std::string> Config::get_skin_names() const
{
    std::vector<std::string> names;
    for (auto it = skins().begin(); it != skins().end(); ++it)
        names.push_back(it.key());
    return names;
}

std::string Config::get_current_skin() const
{
    const auto stored = data_.find("current_skin");
    if (stored != data_.end() && stored->is_string())
        return stored->get<std::string>();
    return kDefaultSkinName;
}

void Config::set_current_skin(const std::string& skin_name)
{
    const auto skin = skins().find(skin_name);
    if (skin == skins().end())
        return;
    for (auto it = skin->begin(); it != skin->end(); ++it)
        data_[it.key()] = it.value();
    data_["current_skin"] = skin_name;
    save();
}

} // namespace brindle
