#pragma once
// Tells the user, once per file and run, that a data file could not be read:
// when it is found so at a load (the file kept as it is until the first change
// sets it aside), or else when its copy is set aside, with where it lies.
#include <QString>
#include <QStringList>

class QWidget;

namespace brindle {

// The text of the notice for a file and its copy.
QString set_aside_notice_text(const QString& path, const QString& copy);

// The text of the notice for files found unreadable at their load.
QString found_unreadable_notice_text(const QStringList& paths);

// Starts the notices of a run: from now on every copy set aside and every file found unreadable (from any
// thread) is shown to the user on the GUI thread, above `window` while it
// exists; each file once per run. Files found before
// tell_found_unreadable_from_now wait for it and share one box.
void install_set_aside_notice(QWidget* window);

// Shows the files found unreadable so far in one box above `window` (once
// the window is up), and each one found later as it comes.
void tell_found_unreadable_from_now(QWidget* window);

} // namespace brindle
