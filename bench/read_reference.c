/* read_reference: opens and reads once each file of "railway dbs" in the working directory
 * and of its trains folder, one read buffer for all, as plainly as C allows. What the desk's
 * start-up cannot do without, and so the floor it is compared to. Prints the number of files
 * and bytes read; fails when a folder cannot be listed or a file cannot be read. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

struct totals {
    long long files;
    long long bytes;
};

/* Every regular file of the folder (or every entry whose type the folder does not tell, of
 * which folders fail to open as files and are left out). */
static int read_folder(const char* path, char* buffer, size_t size, struct totals* t) {
    DIR* dir = opendir(path);
    if (dir == NULL) return -1;
    int status = 0;
    for (struct dirent* e; (e = readdir(dir)) != NULL;) {
        if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
        const int fd = openat(dirfd(dir), e->d_name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            status = -1;
            continue;
        }
        ssize_t n;
        while ((n = read(fd, buffer, size)) > 0) t->bytes += n;
        if (n == 0) ++t->files;
        close(fd);
    }
    closedir(dir);
    return status;
}

int main(void) {
    char buffer[65536];
    struct totals t = {0, 0};
    if (read_folder("railway dbs", buffer, sizeof buffer, &t) != 0 ||
        read_folder("railway dbs/trains", buffer, sizeof buffer, &t) != 0) {
        fprintf(stderr, "read_reference: cannot read \"railway dbs\" here\n");
        return 1;
    }
    printf("%lld files, %lld bytes\n", t.files, t.bytes);
    return 0;
}
