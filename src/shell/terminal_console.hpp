#pragma once
// The console on a POSIX terminal: escape sequences for clearing and colours, termios for
// single keys without echo, and an in-process listing of the working directory.
#include <signal.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "shell/console.hpp"

namespace railway {

// While it lives, standard input (when it is a terminal) is in non-canonical mode without
// echo, and the saved mode and the default colours come back on every way out: destruction,
// exit(), SIGINT, SIGTERM and SIGHUP. One at a time per process. Create it before the console
// and let it outlive the console, so that the console's last output is written before the
// mode goes back.
class terminal_mode {
  public:
    terminal_mode();
    ~terminal_mode();
    terminal_mode(const terminal_mode&) = delete;
    terminal_mode& operator=(const terminal_mode&) = delete;

  private:
    std::array<struct sigaction, 3> previous_{};
};

// Turns input bytes into the key codes the screens compare. CR and LF are both Enter, and a
// CR LF pair is one Enter; 127 and 8 are both Backspace.
class key_decoder {
  public:
    // The key this byte makes, or nothing when it only completes the key before it.
    [[nodiscard]] std::optional<int> feed(unsigned char byte);

  private:
    bool after_cr_ = false;
};

// The editing of one typed line, apart from any terminal. Printable ASCII is kept and echoed;
// other bytes are kept unechoed, so that what the user typed still reaches the checks of the
// caller. Backspace takes back the last byte and rubs it out on screen if it was shown.
class line_editor {
  public:
    struct step {
        std::string echo;
        bool done = false;
    };

    [[nodiscard]] step feed(int key);
    [[nodiscard]] const std::string& line() const { return line_; }

  private:
    std::string line_;
};

class terminal_console final : public console {
  public:
    terminal_console();
    ~terminal_console() override;
    terminal_console(const terminal_console&) = delete;
    terminal_console& operator=(const terminal_console&) = delete;

    void write(std::string_view text) override;
    void clear() override;
    void set_colours() override;
    void list_directory() override;
    [[nodiscard]] int read_key() override;
    [[nodiscard]] std::string read_line() override;
    void delay(int seconds, const std::function<void()>& work) override;
    using console::delay;

    // Writes out what is buffered. Reads and pauses do this themselves.
    void flush();

  private:
    [[nodiscard]] unsigned char read_byte();
    [[nodiscard]] int next_key();
    // Prompts between two pages of the listing; false when input ended instead of a key.
    [[nodiscard]] bool wait_for_next_page();

    // Standard input is a terminal: a user types, sees the echo and pages through listings.
    bool interactive_;
    // End of input is final, even on a terminal where a later read could block again.
    bool input_ended_ = false;
    key_decoder keys_;
    std::string pending_;
};

}  // namespace railway
