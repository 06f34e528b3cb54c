// The start-up pass over generated directories (accounts, bookings each): the store's open
// (load, then the check against every account file), interleaved with its floor, which makes
// the calls the desk makes for each file and nothing else: a no-follow open, fstat, one read,
// close. Both go to the disk without counting.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "bench_counters.hpp"
#include "bench_store.hpp"
#include "generated_dir.hpp"
#include "store/worker_pool.hpp"
#include "timed_operation.hpp"

namespace railway::bench {
namespace {

std::size_t accounts_of(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0));
}

std::size_t bookings_each(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(1));
}

// One directory at a time, kept from one run of a benchmark to the next.
const written_dir& scene_of(const benchmark::State& state) {
    static std::unique_ptr<written_dir> kept;
    static std::pair<std::size_t, std::size_t> kept_case;
    const std::pair wanted{accounts_of(state), bookings_each(state)};
    if (!kept || kept_case != wanted) {
        kept.reset();
        kept = std::make_unique<written_dir>(
            generated_dir(wanted.first, wanted.second, generated_token()));
        kept_case = wanted;
    }
    return *kept;
}

// Many accounts with a few bookings each, and few accounts with many.
void startup_cases(benchmark::internal::Benchmark* b) {
    b->Args({1000, 10})->Args({10000, 10})->Args({100000, 10})->Args({1000, 1203});
}

// Every regular file of dir, as the desk reads one: opened without following a link and
// without blocking, its size taken, read in one call into a buffer that holds it, closed.
bool read_every_file(const std::string& dir, std::vector<char>& buffer) {
    const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d) return false;
    while (const dirent* e = ::readdir(d.get())) {
        if (e->d_type != DT_REG) continue;
        const int fd =
            ::openat(::dirfd(d.get()), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            return false;
        }
        const auto wanted = static_cast<std::size_t>(st.st_size) + 1;
        if (buffer.size() < wanted) buffer.resize(wanted);
        const ssize_t n = ::read(fd, buffer.data(), wanted);
        ::close(fd);
        if (n != st.st_size) return false;
    }
    return true;
}

// The store opened as the desk opens it: true when it found nothing to say or to repair.
bool opens_cleanly(file_system& fs, const std::string& root) {
    text_store store(fs, root);
    const open_report r = store.open();
    return r.outcome == open_outcome::later_run && r.notes.empty();
}

// The timed opens go to the disk itself, as the floor's calls do; the file calls are counted
// on one more open of their own, so that counting them costs the timed ones nothing.
void BM_startup_open(benchmark::State& state) {
    // As the desk makes it: the timed open reads on the desk's threads; the counted one, on a
    // counting file system, on one.
    posix_file_system disk(start_threads());
    counting_file_system fs{disk};
    const written_dir& s = scene_of(state);
    std::vector<char> buffer;
    time_against_floor(
        state, fs, [&] { return opens_cleanly(disk, s.root()); }, [] {},
        [&] {
            return read_every_file(s.root(), buffer) &&
                   read_every_file(data_dir_layout(s.root()).trains_dir(), buffer);
        },
        [] {});
    fs.reset();
    if (!opens_cleanly(fs, s.root())) state.SkipWithError("the counted open did not go cleanly");
    add_file_counters_of_one(state, fs.counts());
    state.counters["accounts"] = static_cast<double>(accounts_of(state));
}

BENCHMARK(BM_startup_open)->Apply(startup_cases)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace railway::bench
