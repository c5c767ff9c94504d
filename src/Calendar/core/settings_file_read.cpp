#include "Calendar/core/settings_file_read.h"

#include "Calendar/core/deferred_writes.h"

#include <QFile>

#include <ctime>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace brindle {
namespace {

// What identifies one content of a file. The change time moves with every
// write and cannot be set back by a writer.
struct FileSignature {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileSignature& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec
            && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// A file changed this close to its read may change again within the file
// system's time step and keep its signature: its value is not kept.
constexpr time_t kSettledSeconds = 2;

struct Remembered {
    FileSignature signature;
    JsonLoadResult result;
};

std::mutex& memo_lock()
{
    static std::mutex lock;
    return lock;
}

time_t system_now()
{
    return std::time(nullptr);
}

time_t (*read_clock)() = system_now;

std::map<QString, Remembered>& memo()
{
    static std::map<QString, Remembered> files;
    return files;
}

bool signature_of(const QString& path, FileSignature* out)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *out = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

} // namespace

JsonLoadResult load_settings_json(const QString& file_path)
{
    wait_for_queued_writes(file_path);
    const time_t now = read_clock();
    FileSignature signature;
    if (!signature_of(file_path, &signature))
        return load_json_ex(file_path, Json::object());
    if (signature.size > kSettingsFileMaxBytes)
        return {Json::object(), JsonLoadStatus::Unreadable};
    {
        std::lock_guard<std::mutex> guard(memo_lock());
        const auto it = memo().find(file_path);
        if (it != memo().end() && it->second.signature == signature)
            return it->second.result;
    }
    JsonLoadResult result = load_json_ex(file_path, Json::object());
    FileSignature after;
    const bool settled =
        signature_of(file_path, &after) && after == signature && signature.changed.tv_sec + kSettledSeconds <= now;
    std::lock_guard<std::mutex> guard(memo_lock());
    if (settled)
        memo()[file_path] = {signature, result};
    else
        memo().erase(file_path);
    return result;
}

void set_settings_read_clock(time_t (*now)())
{
    read_clock = now ? now : system_now;
}

} // namespace brindle
