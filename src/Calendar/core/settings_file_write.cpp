#include "Calendar/core/settings_file_write.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_file_bounds.h"
#include "Calendar/core/deferred_writes.h"

#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <mutex>

namespace brindle {
namespace {

std::mutex& listener_lock()
{
    static std::mutex lock;
    return lock;
}

BlockedSettingsListener& current_listener()
{
    static BlockedSettingsListener listener;
    return listener;
}

// The settings files found blocked in this run.
QSet<QString>& blocked_paths()
{
    static QSet<QString> paths;
    return paths;
}

void notify_blocked(const QString& path)
{
    BlockedSettingsListener listener;
    {
        std::lock_guard<std::mutex> guard(listener_lock());
        blocked_paths().insert(path);
        listener = current_listener();
    }
    if (!listener)
        return;
    try {
        listener(path);
    } catch (...) {
        _log_exc(QStringLiteral("blocked_settings_listener"));
    }
}

} // namespace

void set_blocked_settings_listener(BlockedSettingsListener listener)
{
    std::lock_guard<std::mutex> guard(listener_lock());
    current_listener() = std::move(listener);
}

bool settings_file_known_blocked(const QString& path)
{
    std::lock_guard<std::mutex> guard(listener_lock());
    return blocked_paths().contains(path);
}

void check_settings_files_writable(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir())
            notify_blocked(path);
    }
}

void save_settings_json(const QString& path, UnreadableFileGuard& guard, const Json& data)
{
    const QByteArray bytes = json_file_bytes(path, data, kSettingsFileMaxBytes);
    try {
        guard.before_write(path);
        if (WritesLater* later = WritesLater::current()) {
            later->hand(path, bytes, 0644, [path](const std::exception_ptr& error) {
                try {
                    std::rethrow_exception(error);
                } catch (const FileWriteError& failure) {
                    if (failure.error_number() == EISDIR)
                        notify_blocked(path);
                } catch (...) {
                }
            });
            return;
        }
        write_file_atomic(path, bytes);
    } catch (const FileWriteError& error) {
        // The rename over a folder fails with EISDIR.
        if (error.error_number() == EISDIR)
            notify_blocked(path);
        throw;
    }
}

} // namespace brindle
