#pragma once
// Puts the program's icon on the main window and the application, and lets
// the style settings switch the custom icon. Failures are only console lines.
#include <QString>

class QWidget;

namespace brindle {

class Config;

// The desktop identity that groups the program's windows (the task bar
// button, the window switcher).
inline constexpr const char* kAppUserModelId = "BrindleCalendar.App";

// Sets the identity, then the loaded icon on `main_window` and as the
// application's default window icon; an unusable icon changes nothing.
void set_window_icon(QWidget* main_window);

// Switches to the icon file at `path` (blank: back to the built-in icon).
// The setting keeps the path relative to the data folder. False when the
// file is not a usable icon; then nothing changes. Throws when config.json
// cannot be written; the new icon then holds for this run.
bool set_app_icon(const QString& path, Config& config, QWidget* main_window);

} // namespace brindle
