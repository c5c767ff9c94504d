#include "search/folder_device.h"

#include "platform/fs_name_codec.h"
#include "platform/long_path_dir.h"

#include <sys/stat.h>

namespace brindle {

std::optional<unsigned long long> folder_device(const QString& path)
{
    struct stat st { };
    if (!lstat_any_length(fs_encode(path), &st))
        return std::nullopt;
    return static_cast<unsigned long long>(st.st_dev);
}

} // namespace brindle
