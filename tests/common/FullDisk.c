// A disk that fills up, for the programs a test starts: preloaded (LD_PRELOAD), it makes the
// writes into files whose path begins with NODI_FULL_DISK_PATH fail as a full disk makes them
// fail, with the system's own error. Once NODI_FULL_DISK_ROOM bytes (0 when unset) have gone into
// such files, the write that passes the room is cut short and every later one fails with ENOSPC.
// With NODI_FULL_DISK_AT_SYNC set, writes go through and the sync of such a file (or of the file
// system through such a file) fails with ENOSPC instead, as on file systems that find out only
// then. With NODI_FULL_DISK_FOLDER_SYNC set, only the sync of a folder under the path fails (with
// EIO, a disk failing once the file has taken its name). With NODI_FULL_DISK_WHEN naming a file,
// the disk is full only once that file exists. With NODI_FULL_DISK_FREE set, the disk tells that
// many bytes free to statvfs of a path under NODI_FULL_DISK_PATH (a nearly full disk whose writes
// go through).
// Everything else is untouched.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

static _Atomic long long used;

// True when the descriptor is a file under the full disk's path.
static int onFullDisk(int fd)
{
    const char* prefix = getenv("NODI_FULL_DISK_PATH");
    if (!prefix || !*prefix)
        return 0;
    const char* when = getenv("NODI_FULL_DISK_WHEN");
    if (when && *when && access(when, F_OK) != 0)
        return 0;
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return 0;
    target[n] = '\0';
    return strncmp(target, prefix, strlen(prefix)) == 0;
}

ssize_t write(int fd, const void* buffer, size_t count)
{
    static ssize_t (*real)(int, const void*, size_t);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (count > 0 && !getenv("NODI_FULL_DISK_AT_SYNC") && !getenv("NODI_FULL_DISK_FOLDER_SYNC") &&
        !getenv("NODI_FULL_DISK_FREE") && onFullDisk(fd)) {
        const char* roomText = getenv("NODI_FULL_DISK_ROOM");
        const long long left = (roomText ? atoll(roomText) : 0) - atomic_load(&used);
        if (left <= 0) {
            errno = ENOSPC;
            return -1;
        }
        if ((long long)count > left)
            count = (size_t)left;
        const ssize_t n = real(fd, buffer, count);
        if (n > 0)
            atomic_fetch_add(&used, n);
        return n;
    }
    return real(fd, buffer, count);
}

static int isFolder(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

static int failedSync(int fd)
{
    if (getenv("NODI_FULL_DISK_FOLDER_SYNC")) {
        if (isFolder(fd) && onFullDisk(fd)) {
            errno = EIO;
            return 1;
        }
        return 0;
    }
    if (getenv("NODI_FULL_DISK_AT_SYNC") && onFullDisk(fd)) {
        errno = ENOSPC;
        return 1;
    }
    return 0;
}

int fsync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return failedSync(fd) ? -1 : real(fd);
}

int fdatasync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    return failedSync(fd) ? -1 : real(fd);
}

int syncfs(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "syncfs");
    return failedSync(fd) ? -1 : real(fd);
}

// The free space to tell for a path, or -1 when the disk there tells its own.
static long long toldFree(const char* path)
{
    const char* freeText = getenv("NODI_FULL_DISK_FREE");
    const char* prefix = getenv("NODI_FULL_DISK_PATH");
    if (!freeText || !*freeText || !prefix || !*prefix)
        return -1;
    const char* when = getenv("NODI_FULL_DISK_WHEN");
    if (when && *when && access(when, F_OK) != 0)
        return -1;
    char resolved[PATH_MAX];
    const char* full = realpath(path, resolved) ? resolved : path;
    return strncmp(full, prefix, strlen(prefix)) == 0 ? atoll(freeText) : -1;
}

// How many blocks of the file system's unit make `bytes`.
static unsigned long long freeBlocks(unsigned long long bytes, unsigned long frsize,
                                     unsigned long bsize)
{
    const unsigned long unit = frsize ? frsize : bsize;
    return bytes / (unit ? unit : 1);
}

int statvfs(const char* path, struct statvfs* fs)
{
    static int (*real)(const char*, struct statvfs*);
    if (!real)
        real = (int (*)(const char*, struct statvfs*))dlsym(RTLD_NEXT, "statvfs");
    const int rc = real(path, fs);
    const long long bytes = rc == 0 ? toldFree(path) : -1;
    if (bytes >= 0)
        fs->f_bavail = fs->f_bfree =
            freeBlocks((unsigned long long)bytes, fs->f_frsize, fs->f_bsize);
    return rc;
}

int statvfs64(const char* path, struct statvfs64* fs)
{
    static int (*real)(const char*, struct statvfs64*);
    if (!real)
        real = (int (*)(const char*, struct statvfs64*))dlsym(RTLD_NEXT, "statvfs64");
    const int rc = real(path, fs);
    const long long bytes = rc == 0 ? toldFree(path) : -1;
    if (bytes >= 0)
        fs->f_bavail = fs->f_bfree =
            freeBlocks((unsigned long long)bytes, fs->f_frsize, fs->f_bsize);
    return rc;
}
