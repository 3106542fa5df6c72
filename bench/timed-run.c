/* Starts one program and reports, on standard output, how long it ran (from
 * just before it is started to just after it is reaped, in nanoseconds), its
 * user and system time (microseconds), its peak resident set (KiB) and its
 * exit status, for bench/paired_runs.py:
 *
 *   timed-run [--env NAME=VALUE]... [--in FILE] [--out FILE] [--append-out FILE]
 *             [--err FILE] [--append-err FILE] -- PROGRAM [ARGUMENT]...
 *
 * Standard input and output default to /dev/null, standard error to this
 * program's own. It is small on purpose: the system carries the starting
 * process's peak memory over to the program it starts, so the peak reported
 * cannot be below this program's, a fraction of a MiB, where a Python or
 * shell parent would set the floor at its own size. It judges nothing. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static void usage(void)
{
    fputs("usage: timed-run [--env NAME=VALUE]... [--in FILE] [--out FILE] [--append-out FILE]\n"
          "                 [--err FILE] [--append-err FILE] -- PROGRAM [ARGUMENT]...\n",
          stderr);
    exit(2);
}

static long long nanoseconds_now(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

static long long microseconds_of(struct timeval value)
{
    return (long long)value.tv_sec * 1000000LL + value.tv_usec;
}

int main(int argc, char** argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    int index = 1;
    for (; index < argc && strcmp(argv[index], "--") != 0; index += 2) {
        const char* option = argv[index];
        if (index + 1 >= argc)
            usage();
        const char* value = argv[index + 1];
        if (strcmp(option, "--env") == 0) {
            if (!strchr(value, '=') || putenv((char*)value) != 0)
                usage();
        } else if (strcmp(option, "--in") == 0) {
            posix_spawn_file_actions_addopen(&actions, 0, value, O_RDONLY, 0);
        } else if (strcmp(option, "--out") == 0 || strcmp(option, "--append-out") == 0
                   || strcmp(option, "--err") == 0 || strcmp(option, "--append-err") == 0) {
            int descriptor = strstr(option, "out") ? 1 : 2;
            int mode = strncmp(option, "--append", 8) == 0 ? O_APPEND : O_TRUNC;
            posix_spawn_file_actions_addopen(&actions, descriptor, value, O_WRONLY | O_CREAT | mode, 0644);
        } else {
            usage();
        }
    }
    if (index + 1 >= argc)
        usage();
    char** program = argv + index + 1;

    long long started = nanoseconds_now();
    pid_t child;
    int failed = posix_spawnp(&child, program[0], &actions, NULL, program, environ);
    if (failed != 0) {
        fprintf(stderr, "timed-run: %s: %s\n", program[0], strerror(failed));
        return 127;
    }
    int status;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) < 0) {
        perror("timed-run: wait4");
        return 1;
    }
    long long ended = nanoseconds_now();
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    printf("%lld %lld %lld %ld %d\n", ended - started, microseconds_of(usage.ru_utime),
           microseconds_of(usage.ru_stime), usage.ru_maxrss, code);
    return 0;
}
