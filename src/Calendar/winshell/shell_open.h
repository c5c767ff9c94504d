#pragma once
// Opening and revealing files the desktop's way. Every request runs on a
// short background thread of its own, so the window never waits for a
// launcher, and tries a fixed chain, stopping at the first step that works:
// Qt's desktop services, the user's default application for the file's MIME
// type (a folder's included), `gio open`, then `xdg-open`. A name that is not UTF-8
// skips the first two, which could only hand it over as another name, and
// the launchers' exit statuses are watched, never taken on trust: each
// failure is part of the reason the caller hears. Programs are started with
// an argument vector of absolute paths, never through a shell, so no
// character of a file name is ever interpreted. Each attempt and its steps
// are traced in open_debug.log. An item whose type no installed program is
// associated with is not handed on: the caller learns why nothing opened.
#include <QString>

#include <functional>
#include <optional>

namespace brindle {

// open_debug.log in the data folder (the current folder when no data folder
// can be made), beside the program's other logs.
QString open_debug_log_path();

// Appends "HH:MM:SS  msg" and CR LF to open_debug.log. Any failure is
// ignored; safe from any thread.
void _open_diag(const QString& msg);

// The program path of an open command: the quoted first word (up to the
// closing quote, or all the rest when it never closes), else the text up to
// the first blank; environment references expanded. None for a blank command.
std::optional<QString> _extract_exe_from_command(const QString& cmd);

// %NAME%, ${NAME} and $NAME replaced from the environment (names matched
// without regard to case); "%%" and "$$" give one sign; unset names, open
// references and text between single quotes stay as written.
QString _expand_env_refs(const QString& text);

// The lexical absolute form of `path` ("." for an empty one first).
QString _shell_normalise(const QString& path);

// What the chain starts; tests replace the desktop-services step and the
// search path of the launchers.
struct ShellOpenSteps {
    std::function<bool(const QString& path)> desktop_services; // default: QDesktopServices
    QString search_path;                                       // empty: $PATH
    QString log_path;                                          // empty: open_debug_log_path()
    // Whether a program is associated with the item's type; default: the XDG
    // associations of its MIME type, an alias of it or a type it derives from.
    std::function<bool(const QString& path)> has_launcher;
    // The file manager's ShowItems for one file URI: empty when it answered,
    // else the error; default: FileManager1 over the session bus.
    std::function<QString(const QString& uri)> show_items;
};
void set_shell_open_steps(ShellOpenSteps steps); // default-constructed: the real ones

// The open chain for one normalised path, on the calling thread: empty when
// a step took the item, else the Chinese reason nothing could open it.
QString _startfile_thread(const QString& p);
// The default application of the item's type (a file's by its extension, a
// folder's inode/directory) started with the path; false when there is none
// or it cannot be started.
bool _shell_open_via_registry(const QString& path);

// Normalises `path` and runs the chain on a background thread; returns at
// once. `failed`, when given, gets the reason on the GUI thread when nothing
// could open the item.
void _safe_shell_open(const QString& path, std::function<void(const QString& why)> failed = {});

// Shows the item selected in the file manager (FileManager1.ShowItems over
// the session bus), else opens its folder; on a background thread, as
// _safe_shell_open: `failed`, when given, gets the reason on the GUI thread
// when neither could be done.
void _reveal_path(const QString& path, std::function<void(const QString& why)> failed = {});
// The reveal for one normalised path, on the calling thread: empty when the
// item or its folder was shown, else the Chinese reason.
QString _reveal_thread(const QString& p);

} // namespace brindle
