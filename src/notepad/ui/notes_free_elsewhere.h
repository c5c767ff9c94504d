#pragma once
// Frees a list of notes on a worker: tens of thousands of them take the GUI
// thread tens of milliseconds to free. A short list is freed at once.
#include "Calendar/core/json_io.h"

namespace brindle {

void free_notes_elsewhere(Json notes);

} // namespace brindle
