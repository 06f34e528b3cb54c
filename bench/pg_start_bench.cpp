// pg_start_bench --statements: the statements a start sends, one a line, for pg_start_floor.
// pg_start_bench --options: the session's settings a desk sends in its start-up packet.
// pg_start_bench CONNINFO RUNS: a desk's start on a database that holds the railway tables:
// the store opened and closed RUNS times. Prints the time of each in microseconds, one a line,
// and the statements a start sends (round trips after connecting), for bench/run.sh to set
// beside pg_start_floor.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/pg/pg_connection.hpp"
#include "store/pg/pg_store.hpp"
#include "store/pg/schema_name.hpp"

namespace {

// What a desk's connection puts in the start-up packet: its schema alone on the search path,
// then its bounds.
std::string desk_options() {
    const railway::pg::session_bounds& b = railway::pg::desk_session;
    return "-c search_path=" + std::string(railway::pg::railway_schema) +
           " -c default_transaction_isolation=read\\ committed -c lock_timeout=" +
           std::to_string(b.lock_wait_ms) +
           " -c statement_timeout=" + std::to_string(b.statement_ms) +
           " -c idle_in_transaction_session_timeout=" + std::to_string(b.idle_in_transaction_ms);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--statements") {
        for (const std::string& sql : railway::pg_store::start_statements())
            std::printf("%s\n", sql.c_str());
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--options") {
        std::printf("%s\n", desk_options().c_str());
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
