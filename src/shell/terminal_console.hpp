#pragma once
// The console on a POSIX terminal: escape sequences for clearing and colours, single keys
// without echo under the terminal mode, typed lines echoed by the desk itself, and an
// in-process listing of the working directory.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "shell/console.hpp"
#include "shell/terminal_mode.hpp"
#include "shell/terminal_output.hpp"
#include "shell/typed_input.hpp"

namespace railway {

class terminal_console final : public console {
  public:
    terminal_console();
    terminal_console(const terminal_console&) = delete;
    terminal_console& operator=(const terminal_console&) = delete;

    void write(std::string_view text) override { out_.write(text); }
    void clear() override { out_.clear(); }
    void set_colours() override { out_.set_colours(); }
    void report(std::string_view line) override;
    void list_directory() override;
    [[nodiscard]] int read_key() override;
    [[nodiscard]] std::string read_line() override;
    [[nodiscard]] clock::time_point now() override;
    void pause_until(clock::time_point deadline) override;

    // Writes out what is buffered. Reads and pauses do this themselves.
    void flush() { out_.flush(); }

  private:
    // The next byte typed; nothing when holding a key's first bytes and no more came in the
    // time a terminal takes to send the rest of them.
    [[nodiscard]] std::optional<unsigned char> read_byte(bool holding);
    [[nodiscard]] int next_key();
    // Prompts between two pages of the listing; false when input ended instead of a key.
    [[nodiscard]] bool wait_for_next_page();
    // What signals left: the screen drawn again after a stop, a new page height on a resize.
    void take_events();

    // Standard input is a terminal: a user types, sees the echo and pages through listings.
    bool interactive_;
    // End of input is final, even on a terminal where a later read could block again.
    bool input_ended_ = false;
    typed_input input_;
    terminal_output out_;
    std::size_t page_height_;
};

}  // namespace railway
