/* meta_reads.c - the metadata read floor on several threads: `floor read` of one folder (open each
 * file by name in the folder, read its first 64 KiB, close it) with the files handed out in runs
 * of 64 to THREADS threads. What a batch spread over the cores could gain at best.
 * With `private`, each thread first takes a table of descriptors of its own (unshare CLONE_FILES):
 * threads of one process open and close under one lock of their shared table, which a process
 * that renames (descriptors shared by its threads) cannot avoid; this shows what that lock costs.
 *
 * usage: meta_reads THREADS DIR [private]    prints the number of files; a failed read ends with 1
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kRun = 64, kMaxThreads = 256 };
static char **names;
static long count;
static int dir;
static atomic_long next;
static int private_table;

static void *reads(void *unused) {
    (void)unused;
    if (private_table && unshare(CLONE_FILES)) {
        perror("unshare");
        exit(1);
    }
    static _Thread_local char buf[64 * 1024];
    for (long at; (at = atomic_fetch_add(&next, kRun)) < count;) {
        for (long i = at; i < at + kRun && i < count; i++) {
            int fd = openat(dir, names[i], O_RDONLY | O_CLOEXEC);
            if (fd < 0 || read(fd, buf, sizeof buf) < 0) {
                perror(names[i]);
                exit(1);
            }
            close(fd);
        }
    }
    return NULL;
}

int main(int argc, char **argv) {
    int threads = argc == 3 || argc == 4 ? atoi(argv[1]) : 0;
    private_table = argc == 4 && strcmp(argv[3], "private") == 0;
    if (threads < 1 || threads > kMaxThreads || (argc == 4 && !private_table)) {
        fprintf(stderr, "usage: meta_reads THREADS DIR [private]\n");
        return 2;
    }
    dir = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *d = dir < 0 ? NULL : fdopendir(dup(dir));
    if (!d) {
        perror(argv[2]);
        return 1;
    }
    long room = 1024;
    names = malloc(room * sizeof *names);
    for (struct dirent *e; (e = readdir(d));) {
        if (e->d_type != DT_REG) continue;
        if (count == room) names = realloc(names, (room *= 2) * sizeof *names);
        names[count++] = strdup(e->d_name);
    }
    pthread_t t[kMaxThreads];
    for (int i = 1; i < threads; i++)
        if (pthread_create(&t[i], NULL, reads, NULL)) return 1;
    reads(NULL);
    for (int i = 1; i < threads; i++) pthread_join(t[i], NULL);
    printf("%ld\n", count);
    return 0;
}
