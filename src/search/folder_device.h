#pragma once
// The file system a folder lies on, as its device id: every walk of a root
// stays on the root's, as the build's does.
#include <QString>
#include <optional>

namespace brindle {

// None when the path cannot be read; a link is not followed.
std::optional<unsigned long long> folder_device(const QString& path);

} // namespace brindle
