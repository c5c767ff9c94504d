#include "support/full_disk.h"

#include <QDir>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <system_error>

namespace brindle::test {
namespace {

std::mutex full_mutex;
std::string full_prefix;    // "" while the disk has room
std::string bounded_prefix; // the folder of a disk of a given size, "" for none
long long bound_bytes = -1; // that size; below 0 only measured
long long peak_bytes = 0;   // the largest the folder was together
// Set while a test looks at the writes.
std::function<void(const std::string&)> write_watch;

// The folder's files together; `path` counts as `path_size` long.
long long folder_bytes(const std::string& folder, const std::string& path, long long path_size)
{
    long long total = path_size;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().string() == path || !entry.is_regular_file(error))
            continue;
        total += static_cast<long long>(entry.file_size(error));
    }
    return total;
}

// Whether the disk of a given size takes `path` growing to `end` bytes.
bool bounded_disk_takes(const std::string& path, long long end)
{
    std::lock_guard guard(full_mutex);
    if (bounded_prefix.empty() || path.compare(0, bounded_prefix.size(), bounded_prefix) != 0)
        return true;
    const long long total = folder_bytes(bounded_prefix, path, end);
    if (bound_bytes >= 0 && total > bound_bytes)
        return false;
    peak_bytes = std::max(peak_bytes, total);
    return true;
}

sqlite3_vfs* base_vfs = nullptr;

struct ShimFile {
    sqlite3_file file;  // this layer's handle, first as SQLite expects
    sqlite3_file* real; // the replaced layer's handle, right after this record
    std::string path;   // "" for temporary files
};

sqlite3_file* real_of(sqlite3_file* f)
{
    return reinterpret_cast<ShimFile*>(f)->real;
}

bool disk_full_for(const std::string& path)
{
    std::lock_guard guard(full_mutex);
    return !full_prefix.empty() && path.compare(0, full_prefix.size(), full_prefix) == 0;
}

int shim_close(sqlite3_file* f)
{
    ShimFile* s = reinterpret_cast<ShimFile*>(f);
    const int rc = s->real->pMethods ? s->real->pMethods->xClose(s->real) : SQLITE_OK;
    s->path.~basic_string();
    return rc;
}

int shim_read(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off)
{
    return real_of(f)->pMethods->xRead(real_of(f), buf, amt, off);
}

int shim_write(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off)
{
    sqlite3_file* real = real_of(f);
    const std::string& path = reinterpret_cast<ShimFile*>(f)->path;
    std::function<void(const std::string&)> watch;
    {
        std::lock_guard guard(full_mutex);
        watch = write_watch;
    }
    if (watch)
        watch(path);
    sqlite3_int64 size = 0;
    const bool sized = real->pMethods->xFileSize(real, &size) == SQLITE_OK;
    const bool grows = !sized || off + amt > size;
    if (grows && disk_full_for(path))
        return SQLITE_FULL;
    if (grows && !path.empty() && !bounded_disk_takes(path, off + amt))
        return SQLITE_FULL;
    return real->pMethods->xWrite(real, buf, amt, off);
}

int shim_truncate(sqlite3_file* f, sqlite3_int64 size)
{
    return real_of(f)->pMethods->xTruncate(real_of(f), size);
}
int shim_sync(sqlite3_file* f, int flags)
{
    return real_of(f)->pMethods->xSync(real_of(f), flags);
}
int shim_file_size(sqlite3_file* f, sqlite3_int64* size)
{
    return real_of(f)->pMethods->xFileSize(real_of(f), size);
}
int shim_lock(sqlite3_file* f, int level)
{
    return real_of(f)->pMethods->xLock(real_of(f), level);
}
int shim_unlock(sqlite3_file* f, int level)
{
    return real_of(f)->pMethods->xUnlock(real_of(f), level);
}
int shim_check_reserved(sqlite3_file* f, int* out)
{
    return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out);
}
int shim_file_control(sqlite3_file* f, int op, void* arg)
{
    return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
}
int shim_sector_size(sqlite3_file* f)
{
    return real_of(f)->pMethods->xSectorSize(real_of(f));
}
int shim_device_characteristics(sqlite3_file* f)
{
    return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f));
}
// The shared-memory file beside the log grows like any file: a filled disk
// refuses it as the system's layer reports that.
int shim_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    const std::string& path = reinterpret_cast<ShimFile*>(f)->path;
    if (extend && disk_full_for(path)) {
        std::error_code missing;
        const auto held = std::filesystem::file_size(path + "-shm", missing);
        if (missing || static_cast<long long>(held) < static_cast<long long>(region + 1) * size)
            return SQLITE_IOERR_SHMSIZE;
    }
    return real_of(f)->pMethods->xShmMap(real_of(f), region, size, extend, out);
}
int shim_shm_lock(sqlite3_file* f, int offset, int n, int flags)
{
    return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
}
void shim_shm_barrier(sqlite3_file* f)
{
    real_of(f)->pMethods->xShmBarrier(real_of(f));
}
int shim_shm_unmap(sqlite3_file* f, int del)
{
    return real_of(f)->pMethods->xShmUnmap(real_of(f), del);
}
int shim_fetch(sqlite3_file* f, sqlite3_int64 off, int amt, void** out)
{
    return real_of(f)->pMethods->xFetch(real_of(f), off, amt, out);
}
int shim_unfetch(sqlite3_file* f, sqlite3_int64 off, void* p)
{
    return real_of(f)->pMethods->xUnfetch(real_of(f), off, p);
}

const sqlite3_io_methods shim_methods = {
    3,
    shim_close,
    shim_read,
    shim_write,
    shim_truncate,
    shim_sync,
    shim_file_size,
    shim_lock,
    shim_unlock,
    shim_check_reserved,
    shim_file_control,
    shim_sector_size,
    shim_device_characteristics,
    shim_shm_map,
    shim_shm_lock,
    shim_shm_barrier,
    shim_shm_unmap,
    shim_fetch,
    shim_unfetch,
};

int shim_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags)
{
    ShimFile* s = reinterpret_cast<ShimFile*>(f);
    s->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(ShimFile));
    new (&s->path) std::string(name ? name : "");
    const int rc = base_vfs->xOpen(base_vfs, name, s->real, flags, out_flags);
    // The layer below may leave no methods on failure; SQLite then calls no close.
    if (rc != SQLITE_OK) {
        s->path.~basic_string();
        f->pMethods = nullptr;
        return rc;
    }
    f->pMethods = &shim_methods;
    return rc;
}

int shim_delete(sqlite3_vfs*, const char* name, int sync_dir)
{
    return base_vfs->xDelete(base_vfs, name, sync_dir);
}
int shim_access(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return base_vfs->xAccess(base_vfs, name, flags, out);
}
int shim_full_pathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return base_vfs->xFullPathname(base_vfs, name, n, out);
}
void* shim_dl_open(sqlite3_vfs*, const char* name)
{
    return base_vfs->xDlOpen(base_vfs, name);
}
void shim_dl_error(sqlite3_vfs*, int n, char* out)
{
    base_vfs->xDlError(base_vfs, n, out);
}
void (*shim_dl_sym(sqlite3_vfs*, void* h, const char* sym))(void)
{
    return base_vfs->xDlSym(base_vfs, h, sym);
}
void shim_dl_close(sqlite3_vfs*, void* h)
{
    base_vfs->xDlClose(base_vfs, h);
}
int shim_randomness(sqlite3_vfs*, int n, char* out)
{
    return base_vfs->xRandomness(base_vfs, n, out);
}
int shim_sleep(sqlite3_vfs*, int us)
{
    return base_vfs->xSleep(base_vfs, us);
}
int shim_current_time(sqlite3_vfs*, double* out)
{
    return base_vfs->xCurrentTime(base_vfs, out);
}
int shim_last_error(sqlite3_vfs*, int n, char* out)
{
    return base_vfs->xGetLastError(base_vfs, n, out);
}
int shim_current_time_int64(sqlite3_vfs*, sqlite3_int64* out)
{
    return base_vfs->xCurrentTimeInt64(base_vfs, out);
}

void register_shim()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static sqlite3_vfs shim;
        base_vfs = sqlite3_vfs_find(nullptr);
        shim = *base_vfs;
        shim.iVersion = 2; // no system-call overrides: those stay the base layer's
        shim.szOsFile = int(sizeof(ShimFile)) + base_vfs->szOsFile;
        shim.zName = "brindle_full_disk";
        shim.pNext = nullptr;
        shim.xOpen = shim_open;
        shim.xDelete = shim_delete;
        shim.xAccess = shim_access;
        shim.xFullPathname = shim_full_pathname;
        shim.xDlOpen = shim_dl_open;
        shim.xDlError = shim_dl_error;
        shim.xDlSym = shim_dl_sym;
        shim.xDlClose = shim_dl_close;
        shim.xRandomness = shim_randomness;
        shim.xSleep = shim_sleep;
        shim.xCurrentTime = shim_current_time;
        shim.xGetLastError = shim_last_error;
        shim.xCurrentTimeInt64 = shim_current_time_int64;
        sqlite3_vfs_register(&shim, 1);
    });
}

} // namespace

void FullDisk::install()
{
    register_shim();
}

void FullDisk::fill(const QString& folder)
{
    register_shim();
    std::lock_guard guard(full_mutex);
    full_prefix = QDir(folder).absolutePath().toStdString() + "/";
}

void FullDisk::free()
{
    std::lock_guard guard(full_mutex);
    full_prefix.clear();
    bounded_prefix.clear();
    bound_bytes = -1;
}

void FullDisk::bound(const QString& folder, long long bytes)
{
    register_shim();
    std::lock_guard guard(full_mutex);
    bounded_prefix = QDir(folder).absolutePath().toStdString() + "/";
    bound_bytes = bytes;
    peak_bytes = folder_bytes(bounded_prefix, std::string(), 0);
}

long long FullDisk::peak()
{
    std::lock_guard guard(full_mutex);
    return peak_bytes;
}

void FullDisk::watch_writes(std::function<void(const std::string& path)> watch)
{
    register_shim();
    std::lock_guard guard(full_mutex);
    write_watch = std::move(watch);
}

} // namespace brindle::test
