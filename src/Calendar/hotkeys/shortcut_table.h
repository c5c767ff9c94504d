#pragma once
// The rebindable keyboard actions of the main window: their defaults, the
// rows the shortcut dialog shows, and the merge of the stored `shortcuts`
// object over the defaults. Key sequences are texts in QKeySequence's
// portable form ("Ctrl+L", "F2"); the empty text means unbound.
#include "Calendar/core/json_io.h"

#include <QString>

#include <array>

namespace brindle {

// Key → default, in table order: open_file_search "", file_search_dblctrl
// true, toggle_lock "Ctrl+L", open_settings "F2", quit "Ctrl+Q".
const Json& shortcut_defaults();

struct ShortcutRow {
    const char* key;
    const char* action_name;
    const char* description;
};

// The dialog's rows, in order (the gesture switch has none).
const std::array<ShortcutRow, 4>& shortcut_rows();

// The defaults overlaid with the stored members whose key the table holds
// and whose value is a text, a boolean or an integer; anything else in
// `stored` (a non-object included) is ignored.
Json merge_shortcut_config(const Json& stored);

// A binding value as a key-sequence text: a text trimmed of surrounding
// white space; any other value is unbound ("").
QString binding_text(const Json& value);

// Truth as a setting counts it: true, a non-zero number, a non-empty text
// or container.
bool json_truth(const Json& value);

} // namespace brindle
