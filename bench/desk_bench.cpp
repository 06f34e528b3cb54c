// The in-process figures of the desk, each beside the reference it is read against:
//   screen_bench   a round of screens on the scripted console / the same bytes to /dev/null
//   booking_bench  book and cancel with waiting lists, their file calls / one fsync, one
//                  durable replacement; the booking from its last key to the main menu
//   startup_bench  opening a large data directory / reading its files; the save of Exit
//   login_bench    the verifier at the production cost / the one-second pause around it
//   memory_bench   resident memory after many screens / after a few
// run.sh runs each family in a process of its own, so that its peak memory is its own.
#include <benchmark/benchmark.h>

#include "shell/kept_memory.hpp"

// The allocator set up as the desk's own main sets it.
int main(int argc, char** argv) {
    railway::keep_freed_memory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
