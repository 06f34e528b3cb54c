// The start-up pass over generated directories (accounts, bookings each): the store's open
// (load, then the check against every account file), against opening, reading and closing
// the same files; and the save that Exit makes of the thirteen state files.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <memory>

#include "bench_counters.hpp"
#include "bench_store.hpp"
#include "generated_dir.hpp"
#include "timed_operation.hpp"

namespace railway::bench {
namespace {

std::size_t accounts_of(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0));
}

std::size_t bookings_each(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(1));
}

data_dir_builder scene_of(const benchmark::State& state) {
    return generated_dir(accounts_of(state), bookings_each(state), generated_token());
}

// Many accounts with a few bookings each, and few accounts with many.
void startup_cases(benchmark::internal::Benchmark* b) {
    b->Args({1000, 10})->Args({10000, 10})->Args({100000, 10})->Args({1000, 1203});
}

void BM_startup_open(benchmark::State& state) {
    posix_file_system disk;
    counting_file_system fs{disk};
    const written_dir s(scene_of(state));
    time_each(
        state, fs,
        [&] {
            text_store store(fs, s.root());
            const open_report r = store.open();
            return r.outcome == open_outcome::later_run && r.notes.empty();
        },
        [] {});
    state.counters["accounts"] = static_cast<double>(accounts_of(state));
}

// Every file of dir, listed with readdir, each opened, read to its end and closed.
long long read_every_file(const std::string& dir, std::array<char, 16384>& buffer) {
    const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    long long bytes = 0;
    while (const dirent* e = d ? ::readdir(d.get()) : nullptr) {
        if (e->d_type != DT_REG) continue;
        const int fd = ::open((dir + '/' + e->d_name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) bytes += n;
        ::close(fd);
    }
    return bytes;
}

void BM_read_same_files(benchmark::State& state) {
    const written_dir s(scene_of(state));
    std::array<char, 16384> buffer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_every_file(s.root(), buffer) +
                                 read_every_file(s.root() + "/trains", buffer));
    }
    state.counters["accounts"] = static_cast<double>(accounts_of(state));
    add_memory_counters(state);
}

void BM_exit_save(benchmark::State& state) {
    posix_file_system disk;
    counting_file_system fs{disk};
    bench_store s(fs, scene_of(state));
    time_each(
        state, fs, [&] { return s.store().save_at_exit(); }, [] {});
    state.counters["accounts"] = static_cast<double>(accounts_of(state));
}

BENCHMARK(BM_startup_open)->Apply(startup_cases)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_same_files)->Apply(startup_cases)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_exit_save)->Apply(startup_cases)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace railway::bench
