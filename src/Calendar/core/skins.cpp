#include "Calendar/core/skins.h"

namespace brindle {
namespace {

const char* const kBuiltinNames[] = {
    "默认皮肤", "暗黑皮肤", "清新绿皮肤", "海洋蓝皮肤", "暖阳皮肤", "水晶皮肤",
};

struct SkinRow {
    const char* key;
    Json values[6]; // one per built-in skin, in the order of kBuiltinNames
};

// Every built-in skin sets the same keys; the first column equals the defaults.
const SkinRow kRows[] = {
    {"window_bg_color", {"#f0f0f0", "#2d2d2d", "#e8f5e9", "#e3f2fd", "#fff3e0", "#000000"}},
    {"window_alpha", {200, 230, 40, 220, 220, 5}},
    {"title_bg_color", {"#d0d0d0", "#1e1e1e", "#79e672", "#bbdef5", "#ffe0b2", "#000000"}},
    {"title_bg_alpha", {255, 255, 111, 255, 255, 5}},
    {"right_bg_color", {"#fafafa", "#252525", "#f1f8e9", "#e8f4fd", "#fff8e1", "#000000"}},
    {"right_bg_alpha", {255, 255, 144, 255, 255, 5}},
    {"week_bg_color", {"#e8e8e8", "#3c3c3c", "#b7edae", "#bce4ed", "#ffecb3", "#000000"}},
    {"week_bg_alpha", {255, 255, 122, 87, 255, 5}},
    {"calendar_bg_color", {"#ffffff", "#2d2d2d", "#ffffff", "#ffffff", "#ffffff", "#000000"}},
    {"calendar_bg_alpha", {255, 230, 75, 240, 240, 5}},
    {"today_bg_color", {"#ffeb3b", "#ff9800", "#4caf50", "#2196f3", "#ff9800", "#333333"}},
    {"today_bg_alpha", {255, 200, 183, 200, 200, 100}},
    {"grid_color", {"#cccccc", "#555555", "#a5d6a7", "#90caf9", "#ffcc80", "#ffffff"}},
    {"grid_width", {1, 1, 1, 1, 1, 1}},
    {"week_text_color", {"#000000", "#ffffff", "#000000", "#000000", "#000000", "#ffffff"}},
    {"current_month_text_color", {"#000000", "#ffffff", "#000000", "#000000", "#000000", "#ffffff"}},
    {"other_month_text_color", {"#a0a0a0", "#aaaaaa", "#aaaaaa", "#aaaaaa", "#aaaaaa", "#dddddd"}},
    {"festival_text_color", {"#ff0000", "#ff6666", "#ff6666", "#ff6666", "#ff6666", "#ff6666"}},
    {"task_text_color", {"#ff9999", "#ff9999", "#ff9999", "#00aa00", "#ff9999", "#ff9999"}},
    {"title_text_color", {"#000000", "#ffffff", "#ffffff", "#000000", "#000000", "#ffffff"}},
    {"right_text_color", {"#000000", "#ffffff", "#000000", "#000000", "#000000", "#ffffff"}},
    {"toolbar_text_color", {"#000000", "#ffffff", "#ffffff", "#ffffff", "#ffffff", "#ffffff"}},
    {"status_text_color", {"#000000", "#ffffff", "#000000", "#000000", "#000000", "#ffffff"}},
    {"mark_text_color", {"#ffffff", "#ffffff", "#ffffff", "#ffffff", "#ffffff", "#ffffff"}},
    {"mark_holiday_bg_color", {"#ff0000", "#ff0000", "#ff0000", "#ff0000", "#ff0000", "#ff0000"}},
    {"mark_workday_bg_color", {"#4caf50", "#4caf50", "#4caf50", "#4caf50", "#4caf50", "#4caf50"}},
    {"mark_bg_alpha", {255, 255, 255, 255, 255, 255}},
};

Json make_builtin_skins()
{
    Json skins = Json::object();
    for (int i = 0; i < 6; ++i) {
        Json skin = Json::object();
        for (const SkinRow& row : kRows)
            skin[row.key] = row.values[i];
        skins[kBuiltinNames[i]] = std::move(skin);
    }
    return skins;
}

} // namespace

const Json& builtin_skins()
{
    static const Json skins = make_builtin_skins();
    return skins;
}

Json& skins()
{
    static Json skins = builtin_skins();
    return skins;
}

} // namespace brindle
