#pragma once
// Runs a program on a pseudo-terminal of its own, as a user at a terminal would, so that an
// end-to-end test sees every byte the program writes and types at it key by key.
//
// The transcript holds the raw bytes from the terminal: with the default output processing
// each "\n" the program writes arrives as "\r\n", and what the line discipline echoes (while
// the program leaves echo on) is in it too.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace railway::testing {

// Owns one file descriptor.
class unique_fd {
  public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    unique_fd& operator=(unique_fd&& other) noexcept;
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    ~unique_fd() { reset(); }

    [[nodiscard]] int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1);

  private:
    int fd_ = -1;
};

class pty_session {
  public:
    static constexpr unsigned short rows = 50;
    static constexpr unsigned short columns = 120;

    // Runs the program at this path, without arguments, in working_dir (ours when empty).
    pty_session(std::string program, std::string working_dir);
    // The same with arguments; argv[0] is the path of the program.
    pty_session(std::vector<std::string> argv, std::string working_dir);
    // A program still running is killed.
    ~pty_session();
    pty_session(const pty_session&) = delete;
    pty_session& operator=(const pty_session&) = delete;

    // Reads output until text appears after the end of the previous match. False when the
    // timeout passes or the output ends first; the previous match then stays where it was.
    [[nodiscard]] bool expect(std::string_view text,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Types bytes at the program. A program that has gone shows it at the next expect.
    void send(std::string_view bytes);
    [[nodiscard]] std::string transcript() const { return transcript_; }
    // Collects output until the program ends and gives its exit status, or 128 + the signal
    // that ended it. After the timeout the program is killed and the result is -1.
    [[nodiscard]] int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void kill(int sig);
    [[nodiscard]] pid_t pid() const { return pid_; }

    // The terminal's mode as the program sees it now (also after it ended).
    [[nodiscard]] std::optional<termios> slave_mode() const;
    // Gives the terminal a new window size, as a terminal emulator does when it is resized;
    // its foreground program gets SIGWINCH.
    [[nodiscard]] bool resize(unsigned short new_rows, unsigned short new_columns);
    // Sets the terminal's mode from outside, as a shell does while its job is stopped.
    [[nodiscard]] bool set_slave_mode(const termios& mode) const;
    // The mode read before the program was let run, to compare with the mode it leaves.
    [[nodiscard]] const std::optional<termios>& initial_mode() const { return initial_mode_; }

    // A fresh, empty directory under /tmp.
    [[nodiscard]] static std::string make_temp_dir();

  private:
    enum class read_result { data, quiet, ended };

    read_result read_some(std::chrono::milliseconds timeout);
    void drain_after_exit(std::chrono::steady_clock::time_point deadline);
    bool reap(int options);

    pid_t pid_ = -1;
    unique_fd master_;
    std::string slave_name_;
    std::optional<termios> initial_mode_;
    std::string transcript_;
    std::size_t matched_ = 0;
    bool output_ended_ = false;
    std::optional<int> status_;
};

// Removes a directory and everything below it; a path that is gone is no failure.
void remove_tree(std::string_view path);

// The fields of a terminal mode in readable form, so that a test compares two modes with one
// EXPECT_EQ and a failure shows what differs.
[[nodiscard]] std::string describe_mode(const termios& mode);

}  // namespace railway::testing
