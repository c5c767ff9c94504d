#pragma once
// Tells the user, once per file and run, that a data file could not be read
// and where its untouched copy now lies (the program went on without it).
#include <QString>

class QWidget;

namespace brindle {

// The text of the notice for a file and its copy.
QString set_aside_notice_text(const QString& path, const QString& copy);

// From now on every copy set aside (from any thread) is shown to the user on
// the GUI thread, above `window` while it exists; each file once per run.
void install_set_aside_notice(QWidget* window);

} // namespace brindle
