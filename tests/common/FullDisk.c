// A disk that fills up, for the programs a test starts: preloaded (LD_PRELOAD), it makes the
// writes into files whose path begins with NODI_FULL_DISK_PATH fail as a full disk makes them
// fail, with the system's own error. Once NODI_FULL_DISK_ROOM bytes (0 when unset) have gone into
// such files, the write that passes the room is cut short and every later one fails with ENOSPC.
// With NODI_FULL_DISK_AT_SYNC set, writes go through and the sync of such a file (or of the file
// system through such a file) fails with ENOSPC instead, as on file systems that find out only
// then. With NODI_FULL_DISK_FOLDER_SYNC set, only the sync of a folder under the path fails (with
// EIO, a disk failing once the file has taken its name). With NODI_FULL_DISK_WHEN naming a file,
// the disk is full only once that file exists.
// Everything else is untouched.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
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
        onFullDisk(fd)) {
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
