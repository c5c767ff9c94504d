#include "Calendar/core/json_depth.h"

namespace brindle {

bool json_nesting_too_deep(std::string_view bytes)
{
    int depth = 0;
    bool in_text = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (in_text) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_text = false;
        } else if (c == '"') {
            in_text = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

Json parse_json_text(const std::string& text)
{
    if (json_nesting_too_deep(text))
        return Json(Json::value_t::discarded);
    return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

} // namespace brindle
