#include "Calendar/hotkeys/shortcut_table.h"

namespace brindle {

const Json& shortcut_defaults()
{
    static const Json defaults = [] {
        Json d = Json::object();
        d["open_file_search"] = "";
        d["file_search_dblctrl"] = true;
        d["toggle_lock"] = "Ctrl+L";
        d["open_settings"] = "F2";
        d["quit"] = "Ctrl+Q";
        return d;
    }();
    return defaults;
}

const std::array<ShortcutRow, 4>& shortcut_rows()
{
    static const std::array<ShortcutRow, 4> rows{{
        {"open_file_search", "打开文件搜索", "系统级：窗口最小化 / 程序在后台时也能显示窗口并切到文件搜索页"},
        {"toggle_lock", "锁定 / 解锁窗口",
         "系统级：窗口被其它程序盖住 / 未激活时也生效；锁定后窗口压在所有桌面应用最底层，且「显示桌面」不会隐藏它"},
        {"open_settings", "打开设置菜单", "等同标题栏齿轮按钮"},
        {"quit", "退出程序", "关闭Korvane日历"},
    }};
    return rows;
}

Json merge_shortcut_config(const Json& stored)
{
    Json merged = shortcut_defaults();
    if (!stored.is_object())
        return merged;
    for (const auto& [key, value] : stored.items()) {
        if (!merged.contains(key))
            continue;
        if (value.is_string() || value.is_boolean() || value.is_number_integer())
            merged[key] = value;
    }
    return merged;
}

QString binding_text(const Json& value)
{
    if (!value.is_string())
        return QString();
    return QString::fromStdString(value.get<std::string>()).trimmed();
}

bool json_truth(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0.0;
    if (value.is_string())
        return !value.get_ref<const std::string&>().empty();
    if (value.is_array() || value.is_object())
        return !value.empty();
    return false;
}

} // namespace brindle
