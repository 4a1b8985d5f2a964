// Stands in for a companion program so that a benchmark sees when each start of it began and
// ended, from outside the program: runs the program named by NODI_BENCH_COMPANION with the same
// arguments, waits for it, appends a line "START END CODE" (nanoseconds of the monotonic clock,
// the exit code) to the file named by NODI_BENCH_STAMPS and ends with the program's exit code.
// The fork and the wait add well under a millisecond to a start.
//   NODI_BENCH_COMPANION=/path/Nodiconf NODI_BENCH_STAMPS=/tmp/x/stamps bench_timed_companion ARGS

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

} // namespace

int main(int argc, char* argv[])
{
    const long long start = now();
    const char* program = std::getenv("NODI_BENCH_COMPANION");
    const char* stamps = std::getenv("NODI_BENCH_STAMPS");
    if (!program || !stamps || argc < 1) {
        std::fprintf(stderr, "bench_timed_companion: NODI_BENCH_COMPANION and NODI_BENCH_STAMPS "
                             "name the program and the file of times\n");
        return 127;
    }
    const pid_t child = fork();
    if (child < 0)
        return 127;
    if (child == 0) {
        argv[0] = const_cast<char*>(program);
        execv(program, argv);
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const long long end = now();
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const int fd = open(stamps, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
        char line[96];
        const int n = std::snprintf(line, sizeof line, "%lld %lld %d\n", start, end, code);
        if (n > 0 && write(fd, line, size_t(n)) != n)
            std::fprintf(stderr, "bench_timed_companion: %s not written\n", stamps);
        close(fd);
    }
    return code;
}
