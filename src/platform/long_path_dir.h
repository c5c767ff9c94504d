#pragma once
// Opens a folder by a path of any length: a path the kernel takes whole
// (shorter than PATH_MAX) is opened as opendir would; a longer one is
// opened one stretch at a time, each relative to the folder before it.
// Returns the descriptor (O_DIRECTORY, close-on-exec) or -1 with errno set.
#include <QByteArray>

struct stat;

namespace brindle {

int open_dir_any_length(const QByteArray& path);
// lstat of a path of any length: the entry is looked at from its folder,
// opened as above. False with errno set when it cannot be.
bool lstat_any_length(const QByteArray& path, struct stat* out);

} // namespace brindle
