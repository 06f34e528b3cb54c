/* pg_start_floor CONNINFO OPTIONS RUNS SQL...: the floor of a desk's start on a database:
 * connect with libpq, with OPTIONS in the start-up packet as the desk sends its session's
 * settings there, run each statement once, disconnect; RUNS times. Prints the time of each run
 * in microseconds, one a line, and the statements run (round trips after connecting). */
#include <libpq-fe.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: pg_start_floor CONNINFO OPTIONS RUNS SQL...\n");
        return 2;
    }
    const char* const keys[] = {"dbname", "options", NULL};
    const char* const values[] = {argv[1], argv[2], NULL};
    const int runs = atoi(argv[3]);
    for (int r = 0; r < runs; ++r) {
        const double t0 = now_us();
        PGconn* c = PQconnectdbParams(keys, values, 1);
        if (PQstatus(c) != CONNECTION_OK) {
            fprintf(stderr, "pg_start_floor: %s", PQerrorMessage(c));
            return 1;
        }
        for (int i = 4; i < argc; ++i) {
            PGresult* res = PQexecParams(c, argv[i], 0, NULL, NULL, NULL, NULL, 0);
            if (PQresultStatus(res) != PGRES_TUPLES_OK && PQresultStatus(res) != PGRES_COMMAND_OK) {
                fprintf(stderr, "pg_start_floor: %s", PQresultErrorMessage(res));
                return 1;
            }
            PQclear(res);
        }
        PQfinish(c);
        printf("%.1f\n", now_us() - t0);
    }
    printf("round_trips\t%d\n", argc - 4);
    return 0;
}
