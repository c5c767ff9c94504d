#pragma once
// Folder creation and removal for the batch tools, through the fault seam.
#include <QString>

namespace brindle {

// Creates `path` with every missing parent; an existing folder is fine.
// False with the system's text in *error when it fails (a file in the way).
bool make_dirs(const QString& path, QString* error = nullptr);

// Removes `path` only when it is an empty folder.
bool remove_empty_dir(const QString& path);

} // namespace brindle
