#pragma once
// The skins: named sets of appearance settings. One table for the whole
// process; the skin dialogs add the user's own skins to it for the run.
#include "Calendar/core/json_io.h"

namespace brindle {

// Name of the skin whose values are the plain defaults.
inline constexpr const char* kDefaultSkinName = "默认皮肤";

// The process-wide table: an object from skin name to an object of settings,
// in the order the names were added (the built-in six first). GUI thread only.
Json& skins();

// The six built-in skins as shipped, independent of later additions.
const Json& builtin_skins();

} // namespace brindle
