#pragma once
// What the mount under the index folder allows.
#include <QString>

namespace brindle {

// `folder` lies on a file system mounted read-only; false when it cannot be
// told (a folder that does not exist).
bool folder_on_read_only_mount(const QString& folder);

} // namespace brindle
