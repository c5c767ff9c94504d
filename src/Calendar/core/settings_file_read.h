#pragma once
// Reading the settings files (config.json, window_config.json,
// cloud_config.json). Several parts of the program read the same file during
// start-up and while it runs; each read goes through here, so the file is
// parsed once and its value handed out again while the file is unchanged.
// None of them is ever written larger than a few kilobytes: a file past the
// bound is not read at all and counts as unreadable, so it is kept aside
// before the first write like any other unreadable file, instead of holding
// the window back while a parser walks it.
//
// Thread-safe: the cloud settings are read from workers too.
#include "Calendar/core/data_file_bounds.h"
#include "Calendar/core/json_io.h"

#include <ctime>

namespace brindle {

// The file's value and status as load_json_ex gives them (default: an empty
// object), from memory when the file has not changed since it was read.
JsonLoadResult load_settings_json(const QString& file_path);

// Tests set the clock that says whether a file has settled (a null one puts
// the system's back); the program never calls it.
void set_settings_read_clock(time_t (*now)());

} // namespace brindle
