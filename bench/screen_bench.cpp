// A round of screens on a pseudo-terminal: the main menu, '3', the upcoming travels of an
// account with three bookings, a key, and the main menu again, written through the desk's
// own terminal output; interleaved with its floor, the same bytes written to the same
// terminal in the same two writes (the desk writes out before each key it reads). A thread
// reads the other end, as a terminal emulator would.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <thread>

#include "bench_counters.hpp"
#include "bench_store.hpp"
#include "desk.hpp"
#include "reservations/reservation_screens.hpp"
#include "scenes.hpp"
#include "shell/home.hpp"
#include "shell/terminal_output.hpp"
#include "timed_operation.hpp"

namespace railway::bench {
namespace {

// A pseudo-terminal, both ends open.
class pty_pair {
  public:
    // raw_output: the near end passes bytes on as written, without turning line ends into
    // carriage return and line feed, so that the far end reads exactly what was written.
    explicit pty_pair(bool raw_output) {
        termios mode{};
        ::cfmakeraw(&mode);
        termios* wanted = raw_output ? &mode : nullptr;
        if (::openpty(&master_, &slave_, nullptr, wanted, nullptr) != 0)
            throw std::runtime_error("no pseudo-terminal");
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    }
    ~pty_pair() {
        if (slave_ >= 0) ::close(slave_);
        ::close(master_);
    }
    pty_pair(const pty_pair&) = delete;
    pty_pair& operator=(const pty_pair&) = delete;

    // What the desk writes to.
    [[nodiscard]] int terminal() const { return slave_; }
    // What a terminal emulator reads.
    [[nodiscard]] int far_end() const { return master_; }
    void close_terminal() {
        ::close(slave_);
        slave_ = -1;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
};

// A pseudo-terminal with its own modes whose far end is read to nothing by a thread of its
// own, as a terminal emulator reads it.
class drained_pty {
  public:
    drained_pty() : pty_(false) {
        drain_ = std::thread([fd = pty_.far_end()] {
            std::array<char, 65536> buffer;
            // Ends once the near end is closed.
            while (::read(fd, buffer.data(), buffer.size()) > 0) {
            }
        });
    }
    ~drained_pty() {
        pty_.close_terminal();
        drain_.join();
    }
    drained_pty(const drained_pty&) = delete;
    drained_pty& operator=(const drained_pty&) = delete;

    [[nodiscard]] int terminal() const { return pty_.terminal(); }

  private:
    pty_pair pty_;
    std::thread drain_;
};

// Keys from a script, output through the desk's terminal output to a descriptor, written out
// before every read as the terminal console does. Nothing sleeps.
class fd_console final : public console {
  public:
    explicit fd_console(int fd) : out_(fd) {}

    void type(std::string_view keys) {
        if (at_ == keys_.size()) {
            keys_.clear();
            at_ = 0;
        }
        keys_ += keys;
    }
    void write(std::string_view text) override { out_.write(text); }
    void clear() override { out_.clear(); }
    void set_colours() override { out_.set_colours(); }
    void list_directory() override {}
    void report(std::string_view line) override { out_.write(line); }
    [[nodiscard]] int read_key() override {
        out_.flush();
        if (at_ == keys_.size()) throw end_of_input{};
        return static_cast<unsigned char>(keys_[at_++]);
    }
    [[nodiscard]] std::string read_line() override {
        std::string line;
        for (int k = read_key(); k != '\n' && k != '\r'; k = read_key())
            line += static_cast<char>(k);
        return line;
    }
    [[nodiscard]] clock::time_point now() override { return clock::now(); }
    void pause_until(clock::time_point) override { out_.flush(); }

  private:
    terminal_output out_;
    std::string keys_;
    std::size_t at_ = 0;
};

constexpr std::string_view round_keys = "3x";

// One round; false unless the screens went where the round expects.
bool round(fd_console& con, desk& d, const current_user& u) {
    con.type(round_keys);
    if (mainmenu(con, u).id != screen::check_upcoming) return false;
    return check_upcoming(d, u).id == screen::mainmenu;
}

// Whatever the far end gives until nothing more comes for a while: a pseudo-terminal hands
// on what was written a little later, not within the write.
std::string drain_far_end(int fd) {
    std::string bytes;
    std::array<char, 4096> buffer;
    for (pollfd p{fd, POLLIN, 0}; ::poll(&p, 1, 200) == 1;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0) break;
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return bytes;
}

// The bytes of the two writes of one round, as the terminal output makes them for a terminal
// (escapes and all), read from a pseudo-terminal that passes them on unchanged. The round
// taken is the second, as the benchmark's rounds all follow another.
std::array<std::string, 2> round_writes(reservation_store& store, const current_user& u) {
    const pty_pair pty(true);
    std::array<std::string, 2> writes;
    fd_console con(pty.terminal());
    desk d{con, store, least_cost()};
    if (!round(con, d, u)) throw std::runtime_error("the round went astray");
    (void)drain_far_end(pty.far_end());
    con.type(round_keys);
    (void)mainmenu(con, u);
    writes[0] = drain_far_end(pty.far_end());
    (void)check_upcoming(d, u);
    writes[1] = drain_far_end(pty.far_end());
    return writes;
}

void BM_screen_round(benchmark::State& state) {
    posix_file_system disk;
    counting_file_system fs{disk};
    bench_store s(fs, viewer_scene());
    const current_user u{std::string(viewer), generated_token()};
    const auto writes = round_writes(s.store(), u);
    const drained_pty pty;
    fd_console con(pty.terminal());
    desk d{con, s.store(), least_cost()};
    time_against_floor(
        state, fs, [&] { return round(con, d, u); }, [] {},
        [&] {
            for (const std::string& w : writes)
                if (::write(pty.terminal(), w.data(), w.size()) != static_cast<ssize_t>(w.size()))
                    return false;
            return true;
        },
        [] {});
    state.counters["bytes"] = static_cast<double>(writes[0].size() + writes[1].size());
}
BENCHMARK(BM_screen_round)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace railway::bench
