// Sign-up as the user meets it: from the confirmation key to the main menu waiting for its
// key, on the scripted console, with the production cost of the verifier. Unlike the login's
// check, making the verifier does not run inside a pause, so the user waits for it before
// "THANK YOU FOR SIGNING UP" appears; the one-second pause after that is left out. Its floor
// makes the verifier and creates a file of the account's size durably.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "accounts/account_screens.hpp"
#include "accounts/verifier.hpp"
#include "bench_counters.hpp"
#include "bench_store.hpp"
#include "desk.hpp"
#include "scenes.hpp"
#include "shell/home.hpp"
#include "stopwatch_console.hpp"
#include "support/scripted_console.hpp"
#include "support/whole_file.hpp"
#include "timed_operation.hpp"

namespace railway::bench {
namespace {

using testing::scripted_console;

constexpr std::string_view new_user = "newuser01";
constexpr std::string_view password = "password1";
// The name, the password, Enter, the confirmation.
constexpr std::string_view signup_keys = "newuser01\npassword1\ry";

std::optional<stopwatch_console::clock::duration> sign_up_on_screen(reservation_store& store) {
    scripted_console script{std::string(signup_keys)};
    stopwatch_console con(script);
    desk d{con, store, interactive_cost()};
    const next_screen next = signup(d);
    if (next.id != screen::mainmenu || !next.user || !script.script_done()) return std::nullopt;
    try {
        (void)mainmenu(con, *next.user);
    } catch (const end_of_input&) {
        // The main menu asked for its key: that is where the wait ends.
    }
    return con.last_wait();
}

// The floor of a sign-up: the verifier made at the production cost, and a file of the new
// account file's size created in the same directory, flushed, and the directory flushed.
class signup_floor {
  public:
    signup_floor(std::string dir, std::size_t size)
        : dir_(std::move(dir)), path_(dir_ + "/floor.txt"), content_(size, 'x') {}

    [[nodiscard]] bool run() const {
        if (!make_verifier(password, interactive_cost())) return false;
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const bool written = ::write(fd, content_.data(), content_.size()) ==
                                 static_cast<ssize_t>(content_.size()) &&
                             ::fsync(fd) == 0;
        if (::close(fd) != 0 || !written) return false;
        const int d = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (d < 0) return false;
        const bool synced = ::fsync(d) == 0;
        return ::close(d) == 0 && synced;
    }
    void undo() const { ::unlink(path_.c_str()); }

  private:
    std::string dir_;
    std::string path_;
    std::string content_;
};

// The sign-up and its floor in turn, the first of the two changing each iteration.
void BM_signup_seen_by_user(benchmark::State& state) {
    posix_file_system disk;
    counting_file_system fs{disk};
    bench_store s(fs, viewer_scene());
    const std::string account = s.account_path(new_user);
    std::optional<signup_floor> floor;
    fs_counts total;
    std::vector<double> signups;
    std::vector<double> floors;
    const auto run_floor = [&] {
        const auto took = seconds_of([&] { return floor->run(); });
        floor->undo();
        if (took) floors.push_back(*took);
        return took.has_value();
    };
    for (auto _ : state) {
        const bool floor_first = floor && signups.size() % 2 == 1;
        if (floor_first && !run_floor()) {
            state.SkipWithError("the floor failed");
            break;
        }
        fs.reset();
        const auto wait = sign_up_on_screen(s.store());
        if (!wait) {
            state.SkipWithError("the sign-up screens did not go as expected");
            break;
        }
        const double took = std::chrono::duration<double>(*wait).count();
        state.SetIterationTime(took);
        signups.push_back(took);
        accumulate(total, fs.counts());
        // The floor's file is as large as the account file the sign-up made.
        if (!floor) floor.emplace(s.root(), testing::read_text(account).size());
        ::unlink(account.c_str());
        if (!floor_first && !run_floor()) {
            state.SkipWithError("the floor failed");
            break;
        }
    }
    add_spread_counters(state, std::move(signups), "");
    add_spread_counters(state, std::move(floors), "floor_");
    add_file_counters(state, total);
    add_memory_counters(state);
}
BENCHMARK(BM_signup_seen_by_user)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace railway::bench
