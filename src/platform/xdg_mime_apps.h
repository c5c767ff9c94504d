#pragma once
// Which program opens a kind of file, after the freedesktop rules: default
// applications from the mimeapps.list files (the user's first, then the
// system's, then the desktop entries' own MIME registrations), and a desktop
// entry's Exec line. Everything is read afresh on each call from the XDG
// folders of the environment; nothing fails, a miss gives an empty result.
#include <QString>
#include <QStringList>

namespace brindle {

class XdgMimeApps {
public:
    // The MIME type of files with extension `ext` (".mp3"), with its aliases;
    // empty when the extension is unknown.
    static QStringList mime_types_for_extension(const QString& ext);

    // Desktop ids the user chose as defaults for one of `mime_types`: the
    // [Default Applications] of the user's mimeapps.list files, in order.
    static QStringList user_defaults(const QStringList& mime_types);
    // The same from the system's mimeapps.list and defaults.list files, then
    // every installed entry that registers itself for the type.
    static QStringList system_defaults(const QStringList& mime_types);

    // The installed desktop entry's open command: its program made absolute
    // (looked up on PATH when the entry names it bare) and quoted, then its
    // arguments without field codes. Empty when the entry is missing, hidden,
    // has no Exec line or its program is not found.
    static QString open_command(const QString& desktop_id);

    // Whether the installed entry runs in a terminal (Terminal=true): such a
    // program started without one has nowhere to show itself.
    static bool runs_in_terminal(const QString& desktop_id);

    // Splits an Exec value (string escapes already undone) into arguments
    // after the desktop-entry quoting rules; empty when a quote is left open.
    static QStringList split_exec(const QString& exec);
};

} // namespace brindle
