/* transfer_floor: the floors of the desk's --import and --export.
 *
 *   transfer_floor dump CONNINFO DIR   writes DIR/accounts.copy and DIR/bookings.copy, the rows
 *                                      of the railway's two tables in COPY's text format
 *   transfer_floor copy CONNINFO DIR   COPYs those rows into the same (empty) tables in one
 *                                      transaction: BEGIN, two COPY ... FROM STDIN, COMMIT
 *   transfer_floor reset CONNINFO DIR  empties the two tables again (DIR is not used)
 *   transfer_floor write SOURCE OUT    writes the files of the directory SOURCE again as OUT
 *                                      (which must not exist) and flushes them once (syncfs)
 *
 * copy and write read what they send or write into memory first and print only the time of
 * the work itself, in microseconds: what a transfer cannot go below. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static double now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

static const char* accounts_copy = "COPY railway.accounts (name, verifier)";
static const char* bookings_copy =
    "COPY railway.bookings (pnr, user_name, train_no, origin, destination, cmpt, seat, status)";

struct buffer {
    char* data;
    size_t size;
};

static int read_whole(const char* path, struct buffer* b) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0) return close(fd), -1;
    b->size = (size_t)st.st_size;
    b->data = malloc(b->size + 1);
    size_t got = 0;
    while (got < b->size) {
        const ssize_t n = read(fd, b->data + got, b->size - got);
        if (n <= 0) return close(fd), -1;
        got += (size_t)n;
    }
    return close(fd);
}

static int ok(PGconn* c, PGresult* r) {
    const ExecStatusType s = PQresultStatus(r);
    const int good = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    if (!good) fprintf(stderr, "transfer_floor: %s", PQresultErrorMessage(r));
    PQclear(r);
    (void)c;
    return good;
}

static int dump_table(PGconn* c, const char* copy, const char* path) {
    char sql[256];
    snprintf(sql, sizeof sql, "%s TO STDOUT", copy);
    PGresult* r = PQexec(c, sql);
    if (PQresultStatus(r) != PGRES_COPY_OUT) return ok(c, r) - 1;
    PQclear(r);
    FILE* out = fopen(path, "w");
    if (!out) return -1;
    char* row;
    int n;
    while ((n = PQgetCopyData(c, &row, 0)) > 0) {
        fwrite(row, 1, (size_t)n, out);
        PQfreemem(row);
    }
    fclose(out);
    return ok(c, PQgetResult(c)) ? 0 : -1;
}

static int copy_table(PGconn* c, const char* copy, const struct buffer* rows) {
    char sql[256];
    snprintf(sql, sizeof sql, "%s FROM STDIN", copy);
    PGresult* r = PQexec(c, sql);
    if (PQresultStatus(r) != PGRES_COPY_IN) return ok(c, r) - 1;
    PQclear(r);
    const size_t chunk = 1 << 20;
    for (size_t at = 0; at < rows->size; at += chunk) {
        const size_t n = rows->size - at < chunk ? rows->size - at : chunk;
        if (PQputCopyData(c, rows->data + at, (int)n) != 1) return -1;
    }
    if (PQputCopyEnd(c, NULL) != 1) return -1;
    return ok(c, PQgetResult(c)) ? 0 : -1;
}

static PGconn* connect_to(const char* conninfo) {
    PGconn* c = PQconnectdb(conninfo);
    if (PQstatus(c) != CONNECTION_OK) {
        fprintf(stderr, "transfer_floor: %s", PQerrorMessage(c));
        exit(1);
    }
    return c;
}

static char* joined(const char* dir, const char* name) {
    char* p = malloc(strlen(dir) + strlen(name) + 2);
    sprintf(p, "%s/%s", dir, name);
    return p;
}

/* The files of a directory and of its one subdirectory, in memory. */
struct file {
    char* name; /* below the directory: "a.txt" or "trains/t0.txt" */
    struct buffer content;
};
struct tree {
    struct file* files;
    size_t count;
    char* sub;
};

static int load(const char* root, const char* below, struct tree* t) {
    char* dir = below ? joined(root, below) : strdup(root);
    DIR* d = opendir(dir);
    if (!d) return -1;
    const struct dirent* e;
    while ((e = readdir(d))) {
        if (e->d_name[0] == '.') continue;
        char* path = joined(dir, e->d_name);
        struct stat st;
        if (stat(path, &st) != 0) return -1;
        if (S_ISDIR(st.st_mode)) {
            t->sub = strdup(e->d_name);
            if (load(root, e->d_name, t) != 0) return -1;
        } else {
            t->files = realloc(t->files, (t->count + 1) * sizeof *t->files);
            struct file* f = &t->files[t->count++];
            f->name = below ? joined(below, e->d_name) : strdup(e->d_name);
            if (read_whole(path, &f->content) != 0) return -1;
        }
        free(path);
    }
    closedir(d);
    free(dir);
    return 0;
}

static int write_tree(const char* out, const struct tree* t) {
    if (mkdir(out, 0700) != 0) return -1;
    if (t->sub) {
        char* sub = joined(out, t->sub);
        if (mkdir(sub, 0700) != 0) return -1;
        free(sub);
    }
    const int root = open(out, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; i < t->count; ++i) {
        const int fd = openat(root, t->files[i].name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        if (write(fd, t->files[i].content.data, t->files[i].content.size) !=
            (ssize_t)t->files[i].content.size)
            return -1;
        close(fd);
    }
    const int synced = syncfs(root);
    close(root);
    return synced;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: transfer_floor dump|copy|reset CONNINFO DIR | write SOURCE OUT\n");
        return 2;
    }
    if (strcmp(argv[1], "write") == 0) {
        struct tree t = {0};
        if (load(argv[2], NULL, &t) != 0) return perror("transfer_floor"), 1;
        const double t0 = now_us();
        if (write_tree(argv[3], &t) != 0) return perror("transfer_floor"), 1;
        printf("%.1f\n", now_us() - t0);
        return 0;
    }
    PGconn* c = connect_to(argv[2]);
    if (strcmp(argv[1], "reset") == 0)
        return ok(c, PQexec(c, "TRUNCATE railway.bookings, railway.accounts")) &&
                       ok(c, PQexec(c, "SELECT setval('railway.pnr_seq', 1000000000, false)"))
                   ? 0
                   : 1;
    char* accounts = joined(argv[3], "accounts.copy");
    char* bookings = joined(argv[3], "bookings.copy");
    if (strcmp(argv[1], "dump") == 0)
        return dump_table(c, accounts_copy, accounts) == 0 && dump_table(c, bookings_copy, bookings) == 0
                   ? 0
                   : 1;
    struct buffer a, b;
    if (read_whole(accounts, &a) != 0 || read_whole(bookings, &b) != 0)
        return perror("transfer_floor"), 1;
    const double t0 = now_us();
    if (!ok(c, PQexec(c, "BEGIN")) || copy_table(c, accounts_copy, &a) != 0 ||
        copy_table(c, bookings_copy, &b) != 0 || !ok(c, PQexec(c, "COMMIT")))
        return 1;
    printf("%.1f\n", now_us() - t0);
    PQfinish(c);
    return 0;
}
