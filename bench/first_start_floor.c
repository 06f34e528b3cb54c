/* first_start_floor: makes in the working directory what the desk's first start makes:
 * "railway dbs", its trains folder, the 13 fresh state files (t0.txt .. t11.txt and
 * PNRdata.txt) and the lock file, durably and with the fewest flushes that allows: one fsync
 * per file, then one per folder at the end (the two new folders and the working directory
 * that holds the first). The floor that the desk's first start is compared to. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static int write_durably(int dir, const char* name, const char* text) {
    const int fd = openat(dir, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    const size_t size = strlen(text);
    const int ok = write(fd, text, size) == (ssize_t)size && fsync(fd) == 0;
    return close(fd) == 0 && ok ? 0 : -1;
}

static int sync_folder(const char* path) {
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int ok = fsync(fd) == 0;
    close(fd);
    return ok ? 0 : -1;
}

static int make_files(int root, int trains) {
    /* The desk holds its lock for the whole run; the file stays empty. */
    const int lock = openat(root, "desk.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) return -1;
    char name[16];
    for (int i = 0; i < 12; ++i) {
        snprintf(name, sizeof name, "t%d.txt", i);
        if (write_durably(trains, name, "0 0 0 0 0\n") != 0) return -1;
    }
    if (write_durably(trains, "PNRdata.txt", "1000000000") != 0) return -1;
    if (sync_folder("railway dbs/trains") != 0 || sync_folder("railway dbs") != 0 ||
        sync_folder(".") != 0)
        return -1;
    return close(lock);
}

int main(void) {
    if (mkdir("railway dbs", 0777) != 0 || mkdir("railway dbs/trains", 0777) != 0) {
        perror("first_start_floor: mkdir");
        return 1;
    }
    const int root = open("railway dbs", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int trains = open("railway dbs/trains", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int status = root >= 0 && trains >= 0 ? make_files(root, trains) : -1;
    if (status != 0) perror("first_start_floor");
    return status == 0 ? 0 : 1;
}
