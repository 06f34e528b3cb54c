/* read_reference: reads each file of "railway dbs" in the working directory and of its trains
 * folder with the calls the desk's start makes for a file, and nothing else: an open that
 * follows no link and does not block, fstat, one read of the whole file into a buffer that
 * holds it, close. The floor that the desk's start is compared to. Prints the number of files
 * and bytes read; fails when a folder cannot be listed or a file cannot be read. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

struct totals {
    long long files;
    long long bytes;
};

struct buffer {
    char* data;
    size_t size;
};

/* One file, or -1. */
static int read_file(int dir, const char* name, struct buffer* b, struct totals* t) {
    const int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    const int known = fstat(fd, &st) == 0;
    /* A folder whose type readdir did not tell is left out. */
    int status = known && !S_ISREG(st.st_mode) ? 0 : -1;
    if (known && S_ISREG(st.st_mode)) {
        const size_t wanted = (size_t)st.st_size + 1;
        if (b->size < wanted) {
            free(b->data);
            b->data = malloc(wanted);
            b->size = b->data ? wanted : 0;
        }
        const ssize_t n = b->data ? read(fd, b->data, wanted) : -1;
        if (n == st.st_size) {
            t->bytes += n;
            ++t->files;
            status = 0;
        }
    }
    close(fd);
    return status;
}

/* Every regular file of the folder (or every entry whose type the folder does not tell). */
static int read_folder(const char* path, struct buffer* b, struct totals* t) {
    DIR* dir = opendir(path);
    if (dir == NULL) return -1;
    int status = 0;
    for (struct dirent* e; (e = readdir(dir)) != NULL;) {
        if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
        if (read_file(dirfd(dir), e->d_name, b, t) != 0) status = -1;
    }
    closedir(dir);
    return status;
}

int main(void) {
    struct buffer b = {NULL, 0};
    struct totals t = {0, 0};
    if (read_folder("railway dbs", &b, &t) != 0 || read_folder("railway dbs/trains", &b, &t) != 0) {
        fprintf(stderr, "read_reference: cannot read \"railway dbs\" here\n");
        return 1;
    }
    free(b.data);
    printf("%lld files, %lld bytes\n", t.files, t.bytes);
    return 0;
}
