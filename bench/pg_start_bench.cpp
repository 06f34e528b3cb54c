// pg_start_bench --statements: the statements a start sends, one a line, for pg_start_floor.
// pg_start_bench CONNINFO RUNS: a desk's start on a database that holds the railway tables:
// the store opened and closed RUNS times. Prints the time of each in microseconds, one a line,
// and the statements a start sends (round trips after connecting), for bench/run.sh to set
// beside pg_start_floor.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/pg/pg_store.hpp"

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--statements") {
        for (const std::string& sql : railway::pg_store::start_statements())
            std::printf("%s\n", sql.c_str());
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: pg_start_bench CONNINFO RUNS\n");
        return 2;
    }
    const int runs = std::atoi(argv[2]);
    long round_trips = 0;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        railway::pg_store store(argv[1]);
        const railway::open_report opened = store.open();
        const auto took = std::chrono::steady_clock::now() - t0;
        if (opened.outcome == railway::open_outcome::refused) {
            std::fprintf(stderr, "pg_start_bench: %s\n", opened.refusal.c_str());
            return 1;
        }
        round_trips = store.round_trips();
        std::printf("%.1f\n", std::chrono::duration<double, std::micro>(took).count());
    }
    std::printf("round_trips\t%ld\n", round_trips);
    return 0;
}
