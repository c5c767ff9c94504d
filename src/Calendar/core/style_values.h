#pragma once
// Style settings of config.json read so that one hand-edited or downloaded
// value never stops a redraw or a pop-up: a number of the wrong type or out
// of its range (a font size of 0 or less would draw invisible text), or a
// text setting that is not a text, gives the key's default.
#include "Calendar/core/json_io.h"

#include <QString>
#include <string>

namespace brindle {

class Config;

// The stored value as a whole number inside the key's range (numbers are
// truncated, a text spelling a whole number counts), else the key's default
// (0 for a key without one). Never throws.
int style_int(const Config& config, const std::string& key);

// The stored text, else the key's default text. Never throws.
QString style_text(const Config& config, const std::string& key);

// In memory only: every member of `data` whose default in `defaults` is a
// whole number and that style_int cannot use becomes that default (noted in
// crash.log); usable numeric texts and fractions become whole numbers. Text
// settings are read through style_text or as loosely as their readers do.
void replace_unusable_style_values(Json& data, const Json& defaults);

} // namespace brindle
