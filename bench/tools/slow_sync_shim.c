/* A disk whose flushes and renames each take SLOW_SYNC_MS (default 800 ms),
 * as a slow USB stick or a network home does: a harness for the benchmarks
 * only, preloaded into the program under test (LD_PRELOAD). The program
 * itself never relies on it.
 *
 * Build: cc -shared -fPIC -O2 -o slow_sync_shim.so slow_sync_shim.c -ldl
 * (slow_disk_closes.sh builds it itself). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static void slow_step(void)
{
    static long ms = -1;
    if (ms < 0) {
        const char* text = getenv("SLOW_SYNC_MS");
        ms = text ? atol(text) : 800;
    }
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) { }
}

typedef int (*fd_call)(int);
typedef int (*rename_call)(const char*, const char*);
typedef int (*renameat_call)(int, const char*, int, const char*);
typedef int (*renameat2_call)(int, const char*, int, const char*, unsigned int);

#define REAL(name, type)                                                                                               \
    static type real_##name;                                                                                           \
    if (!real_##name)                                                                                                  \
    real_##name = (type)dlsym(RTLD_NEXT, #name)

int fsync(int fd)
{
    REAL(fsync, fd_call);
    slow_step();
    return real_fsync(fd);
}

int fdatasync(int fd)
{
    REAL(fdatasync, fd_call);
    slow_step();
    return real_fdatasync(fd);
}

int rename(const char* from, const char* to)
{
    REAL(rename, rename_call);
    slow_step();
    return real_rename(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to)
{
    REAL(renameat, renameat_call);
    slow_step();
    return real_renameat(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags)
{
    REAL(renameat2, renameat2_call);
    slow_step();
    return real_renameat2(from_dir, from, to_dir, to, flags);
}
