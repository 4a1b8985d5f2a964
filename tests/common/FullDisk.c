// A disk that fills up, for the programs a test starts: preloaded (LD_PRELOAD), it makes the
// writes into files whose path begins with NODI_FULL_DISK_PATH fail as a full disk makes them
// fail, with the system's own error. Once NODI_FULL_DISK_ROOM bytes (0 when unset) have gone into
// such files, the write that passes the room is cut short and every later one fails with ENOSPC.
// With NODI_FULL_DISK_AT_SYNC set, writes go through and the sync of such a file (or of the file
// system through such a file) fails with ENOSPC instead, as on file systems that find out only
// then. With NODI_FULL_DISK_FOLDER_SYNC set, only the sync of a folder under the path fails (with
// EIO, a disk failing once the file has taken its name). With NODI_FULL_DISK_NEW_NAME set, writes
// and syncs go through and only a new name under the path fails: a rename or a link onto a name
// that is not there yet fails with ENOSPC, as in a folder whose blocks are full and cannot take
// another entry (a rename over an existing file needs none). With NODI_FULL_DISK_WRITE_BACK set,
// writes go through and the disk fails later, while it writes back what was written: the first
// sync of the file system (syncfs) through a file under the path finds the failure (EIO), and,
// as the system tells such a failure, every file opened before it tells it once, at its own next
// sync of the file system, and a file opened after it never does (the disk fails so once for each
// value the variable takes). With NODI_FULL_DISK_WHEN naming a file, the disk is full only once
// that file exists. With NODI_FULL_DISK_FREE set, the disk tells that many bytes free to statvfs
// of a path under NODI_FULL_DISK_PATH (a nearly full disk whose writes go through).
// Everything else is untouched.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <libgen.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

static _Atomic long long used;

static int isSet(const char* name)
{
    return getenv(name) != NULL;
}

// True when the path (absolute, as the system names an open file) is under the full disk's path
// and the disk is full by now.
static int underFullDisk(const char* path)
{
    const char* prefix = getenv("NODI_FULL_DISK_PATH");
    if (!prefix || !*prefix)
        return 0;
    const char* when = getenv("NODI_FULL_DISK_WHEN");
    if (when && *when && access(when, F_OK) != 0)
        return 0;
    return strncmp(path, prefix, strlen(prefix)) == 0;
}

// True when the descriptor is a file under the full disk's path.
static int onFullDisk(int fd)
{
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return 0;
    target[n] = '\0';
    return underFullDisk(target);
}

// Whether plain writes fill the disk: not where it fails only later.
static int writesFill(void)
{
    return !isSet("NODI_FULL_DISK_AT_SYNC") && !isSet("NODI_FULL_DISK_FOLDER_SYNC") &&
           !isSet("NODI_FULL_DISK_NEW_NAME") && !isSet("NODI_FULL_DISK_WRITE_BACK") &&
           !isSet("NODI_FULL_DISK_FREE");
}

ssize_t write(int fd, const void* buffer, size_t count)
{
    static ssize_t (*real)(int, const void*, size_t);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (count > 0 && writesFill() && onFullDisk(fd)) {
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

// The write-back failures so far, and for each descriptor how many of them had happened when it
// was opened: a descriptor tells those that came after, once (the system keeps such a mark in
// every open file and compares it with the file system's own).
static _Atomic int writeBackFailures;
#define TrackedDescriptors 65536
static _Atomic int seenAtOpen[TrackedDescriptors];
// The value of NODI_FULL_DISK_WRITE_BACK whose failure has happened: the disk fails once for each
// value the variable takes, so that a test lets it fail again by giving it another.
static pthread_mutex_t writeBackLock = PTHREAD_MUTEX_INITIALIZER;
static char failedFor[256];

static int opened(int fd)
{
    if (fd >= 0 && fd < TrackedDescriptors)
        atomic_store(&seenAtOpen[fd], atomic_load(&writeBackFailures));
    return fd;
}

// True (errno EIO) when the sync of the file system through the descriptor tells a write-back
// failure: the first such sync makes the failure happen.
static int failedWriteBack(int fd)
{
    const char* episode = getenv("NODI_FULL_DISK_WRITE_BACK");
    if (!episode || fd < 0 || fd >= TrackedDescriptors || !onFullDisk(fd))
        return 0;
    pthread_mutex_lock(&writeBackLock);
    if (strncmp(failedFor, episode, sizeof failedFor - 1) != 0) {
        snprintf(failedFor, sizeof failedFor, "%s", episode);
        atomic_fetch_add(&writeBackFailures, 1);
    }
    pthread_mutex_unlock(&writeBackLock);
    const int failures = atomic_load(&writeBackFailures);
    if (atomic_exchange(&seenAtOpen[fd], failures) >= failures)
        return 0;
    errno = EIO;
    return 1;
}

int syncfs(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "syncfs");
    return failedSync(fd) || failedWriteBack(fd) ? -1 : real(fd);
}

// Whether an open with these flags is given a mode.
static int takesMode(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

int open(const char* path, int flags, ...)
{
    static int (*real)(const char*, int, ...);
    if (!real)
        real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    va_list args;
    va_start(args, flags);
    const mode_t mode = takesMode(flags) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return opened(real(path, flags, mode));
}

int open64(const char* path, int flags, ...)
{
    static int (*real)(const char*, int, ...);
    if (!real)
        real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = takesMode(flags) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return opened(real(path, flags, mode));
}

int openat(int dirfd, const char* path, int flags, ...)
{
    static int (*real)(int, const char*, int, ...);
    if (!real)
        real = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = takesMode(flags) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return opened(real(dirfd, path, flags, mode));
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    static int (*real)(int, const char*, int, ...);
    if (!real)
        real = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = takesMode(flags) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return opened(real(dirfd, path, flags, mode));
}

// True (errno ENOSPC) when the name is new and its folder is under the path, so that it needs an
// entry the full folder cannot take. The name is relative to the folder of the descriptor.
static int failedNewName(int dirfd, const char* name)
{
    if (!isSet("NODI_FULL_DISK_NEW_NAME") || !name)
        return 0;
    if (faccessat(dirfd, name, F_OK, AT_SYMLINK_NOFOLLOW) == 0)
        return 0;
    // The folder as the system names it (no link in it), and the name in it.
    char copy[PATH_MAX];
    snprintf(copy, sizeof copy, "%s", name);
    char base[PATH_MAX];
    snprintf(base, sizeof base, "%s", basename(copy));
    snprintf(copy, sizeof copy, "%s", name);
    const char* folder = dirname(copy);
    char where[PATH_MAX];
    if (folder[0] == '/' || dirfd == AT_FDCWD) {
        if (!realpath(folder, where))
            return 0;
    } else {
        char link[64];
        char dir[PATH_MAX];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        const ssize_t n = readlink(link, dir, sizeof dir - 1);
        if (n <= 0)
            return 0;
        dir[n] = '\0';
        char joined[2 * PATH_MAX + 2];
        snprintf(joined, sizeof joined, "%s/%s", dir, folder);
        if (!realpath(joined, where))
            return 0;
    }
    char target[2 * PATH_MAX + 2];
    snprintf(target, sizeof target, "%s/%s", where, base);
    if (!underFullDisk(target))
        return 0;
    errno = ENOSPC;
    return 1;
}

int rename(const char* from, const char* to)
{
    static int (*real)(const char*, const char*);
    if (!real)
        real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    return failedNewName(AT_FDCWD, to) ? -1 : real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    static int (*real)(int, const char*, int, const char*);
    if (!real)
        real = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
    return failedNewName(toDir, to) ? -1 : real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    static int (*real)(int, const char*, int, const char*, unsigned int);
    if (!real)
        real = (int (*)(int, const char*, int, const char*, unsigned int))dlsym(RTLD_NEXT,
                                                                                "renameat2");
    return failedNewName(toDir, to) ? -1 : real(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to)
{
    static int (*real)(const char*, const char*);
    if (!real)
        real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "link");
    return failedNewName(AT_FDCWD, to) ? -1 : real(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    static int (*real)(int, const char*, int, const char*, int);
    if (!real)
        real = (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
    return failedNewName(toDir, to) ? -1 : real(fromDir, from, toDir, to, flags);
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
