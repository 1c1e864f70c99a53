/* meta_reads.c - the metadata read floor on several threads: `floor read` of one folder (open each
 * file by name in the folder, read its first 64 KiB, close it) with the files handed out in runs
 * of 64 to THREADS threads. What a batch spread over the cores could gain at best.
 *
 * usage: meta_reads THREADS DIR      prints the number of files; a failed read ends with status 1
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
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

static void *reads(void *unused) {
    (void)unused;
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
    int threads = argc == 3 ? atoi(argv[1]) : 0;
    if (threads < 1 || threads > kMaxThreads) {
        fprintf(stderr, "usage: meta_reads THREADS DIR\n");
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
