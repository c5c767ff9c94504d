#pragma once
// Who hears that a data file could not be read when it was loaded (the store
// went on from its default, the file untouched), and that such a file was
// copied aside ("<name>.corrupt-YYYYmmdd-HHMMSS") before being replaced: the
// program tells the user through them.
#include <QString>

#include <functional>

namespace brindle {

// Called on the copying thread with the file and its copy; empty removes it.
using SetAsideListener = std::function<void(const QString& path, const QString& copy)>;
void set_set_aside_listener(SetAsideListener listener);

// Hands one copy to the listener, if any. Never throws.
void notify_set_aside(const QString& path, const QString& copy);

// Called on the loading thread with a file found unreadable, once per file
// and run; empty removes it.
using FoundUnreadableListener = std::function<void(const QString& path)>;
void set_found_unreadable_listener(FoundUnreadableListener listener);

// Hands the file to the listener, if any. Never throws.
void notify_found_unreadable(const QString& path);

} // namespace brindle
