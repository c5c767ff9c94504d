#pragma once
// The system's attention sound for reminders and the countdown's end.
#include <functional>

namespace brindle {

// Returns whether the sound could be issued: false when there is no widget
// application or the display has no bell (offscreen, minimal).
bool exclamation_beep();

using BeepFunction = std::function<bool()>;

} // namespace brindle
