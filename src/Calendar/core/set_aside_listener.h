#pragma once
// Who hears that a data file that could not be read was copied aside
// ("<name>.corrupt-YYYYmmdd-HHMMSS") before being replaced: the program
// tells the user through it.
#include <QString>

#include <functional>

namespace brindle {

// Called on the copying thread with the file and its copy; empty removes it.
using SetAsideListener = std::function<void(const QString& path, const QString& copy)>;
void set_set_aside_listener(SetAsideListener listener);

// Hands one copy to the listener, if any. Never throws.
void notify_set_aside(const QString& path, const QString& copy);

} // namespace brindle
