#pragma once
// Start at logon through an XDG autostart entry:
// ${XDG_CONFIG_HOME:-~/.config}/autostart/<name>.desktop. The entry's presence
// alone means "on", whatever it holds; writing replaces it, removing a missing
// entry is no error.
#include <QString>

namespace brindle {

class XdgAutostart {
public:
    // `name` becomes the file name and the entry's Name; `program` is the
    // absolute path of the program to start.
    XdgAutostart(QString name, QString program);

    // The autostart folder of the current user.
    static QString autostart_dir();
    QString entry_path() const;

    // True when the entry exists. An unreadable folder counts as off.
    bool exists() const;
    // Writes the entry atomically (temporary file + rename). On failure
    // returns false and puts the reason into *error.
    bool enable(QString* error = nullptr) const;
    // Removes the entry; a missing entry counts as removed.
    bool disable(QString* error = nullptr) const;

    // The entry's text: Desktop Entry with an Exec line that starts `program`
    // without arguments, quoted and escaped as the rules of desktop
    // entries asks. Throws std::invalid_argument for a path holding control
    // characters, which no Exec line can carry.
    QByteArray entry_text() const;

    // `path` as one quoted Exec argument (quoting, then string escaping).
    static QString quote_exec_argument(const QString& path);

private:
    QString name_;
    QString program_;
};

} // namespace brindle
