#include "Calendar/filesearch/search_settings.h"

#include "Calendar/core/json_io.h"
#include "Calendar/core/json_values.h"
#include "Calendar/filesearch/search_folder_lists.h"

#include <algorithm>
#include <cmath>

namespace brindle {

namespace search_settings_detail {

// Texts of an array value; null and non-text entries count as blank.
QStringList text_list(const Json& obj, const char* key)
{
    QStringList out;
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_array())
        return out;
    for (const Json& entry : *it)
        out.append(entry.is_string() ? QString::fromStdString(entry.get<std::string>()) : QString());
    return out;
}

} // namespace search_settings_detail

using namespace search_settings_detail;

SearchSettings _load_search_settings(const QString& file_path)
{
    SearchSettings s;
    Json obj = load_json(file_path, Json::object());
    if (!obj.is_object())
        obj = Json::object();
    s.excluded_dirs = _normalize_dir_list(text_list(obj, "excluded_dirs"));
    s.include_dirs = _normalize_dir_list(text_list(obj, "include_dirs"));
    s.root_dirs = _normalize_dir_list(text_list(obj, "root_dirs"));
    const auto show = obj.find("show_all_files");
    s.show_all_files = show == obj.end() || json_truthy(*show);
    const auto type = obj.find("type_filter");
    const long long t = type == obj.end() ? 0 : loose_int(*type).value_or(0);
    s.type_filter = (t >= 0 && t < file_type_options().size()) ? int(t) : 0;
    const auto rows = obj.find("max_display_rows");
    const long long r = rows == obj.end() ? DEFAULT_RESULT_ROWS : loose_int(*rows).value_or(DEFAULT_RESULT_ROWS);
    s.max_display_rows = std::find(RESULT_ROW_OPTIONS.begin(), RESULT_ROW_OPTIONS.end(), r) != RESULT_ROW_OPTIONS.end()
        ? int(r)
        : DEFAULT_RESULT_ROWS;
    return s;
}

void _save_search_settings(const QString& file_path, const SearchSettings& s)
{
    const auto array = [](const QStringList& list) {
        Json a = Json::array();
        for (const QString& p : list)
            a.push_back(p.toStdString());
        return a;
    };
    Json obj = Json::object();
    obj["excluded_dirs"] = array(s.excluded_dirs);
    obj["include_dirs"] = array(s.include_dirs);
    obj["root_dirs"] = array(s.root_dirs);
    obj["show_all_files"] = s.show_all_files;
    obj["type_filter"] = s.type_filter;
    obj["max_display_rows"] = s.max_display_rows;
    save_json(file_path, obj);
}

} // namespace brindle
