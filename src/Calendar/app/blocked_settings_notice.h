#pragma once
// Tells the user, once per file and run, that a settings file cannot be
// written because a folder of the same name stands in its place: every later
// settings change of the run is then lost at exit.
#include <QString>

class QWidget;

namespace brindle {

// The text of the notice for the settings file's path.
QString blocked_settings_notice_text(const QString& path);

// From now on a settings write that meets a folder (on any thread) is shown
// to the user on the GUI thread, above `window` while it exists.
void install_blocked_settings_notice(QWidget* window);

} // namespace brindle
