#pragma once
// The user's freedesktop trash ($XDG_DATA_HOME/Trash with its files/ and
// info/ folders). Qt's QFile::moveToTrash falls back to that home trash but
// does not make the folders above it: with no ~/.local/share yet it puts the
// item into files/ and info/ of the working folder and reports success.
// Making the home trash first, as the trash specification asks, closes that.
#include <QString>

namespace brindle {

// Where the home trash lives: the same data folder Qt's trash uses.
QString home_trash_dir();

// Makes the home trash and its two folders where they are missing, each new
// folder with mode 0700. Empty when the trash is usable; otherwise a Chinese
// sentence naming the folder that could not be made and why.
QString ensure_home_trash();

// Moves one file or folder into the trash: 0, or the system's error number
// (-1 when there is none).
int move_to_trash(const QString& path);
// Why move_to_trash failed with `error`, in Chinese.
QString trash_error_text(int error);

} // namespace brindle
