#pragma once
// Tells the user of a save of their data (tasks, reminders, festivals, notes)
// that failed on its way to the disk, after the change was already shown.
#include <QString>

#include <exception>

class QWidget;

namespace brindle {

// The notice's text for the failure of a handed-over data write.
QString data_save_failure_text(const std::exception& error);

// From now on such a failure (heard on any thread) is shown in a warning box
// on the GUI thread, above `window` while it exists.
void install_data_save_failure_notice(QWidget* window);

} // namespace brindle
