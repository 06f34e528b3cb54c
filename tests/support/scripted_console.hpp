#pragma once
// A console that plays typed input from a script and records what the screens write.
// Clears, colour changes, listings and pauses appear in the record as markers, so a test
// can compare a whole screen byte for byte; nothing sleeps. For runs of many screens the
// script can repeat a part, so a long session needs no long script in memory, and the record
// can be left out, keeping only its size, so the console does not grow with each screen.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/console.hpp"
#include "shell/typed_input.hpp"

namespace railway::testing {

// Bytes the user types, played the given number of times.
struct script_part {
    std::string text;
    std::size_t times = 1;
};

enum class keep_output { all, size_only };

enum class typing {
    // Every byte is one key, and a line is the bytes up to "\n" or "\r", unedited.
    bytes,
    // The bytes go through the desk's key decoder and line editor, as on a terminal: each
    // part typed is one burst, after which the typing pauses, and the echo of typed lines is
    // written as the terminal shows it.
    as_terminal,
};

class scripted_console final : public console {
  public:
    static constexpr std::string_view clear_marker = "[clear]";
    static constexpr std::string_view colour_marker = "[colour]";
    static constexpr std::string_view listing_marker = "[dir]";
    static constexpr std::string_view pause_marker = "[pause]";

    // The script is the bytes the user types, keys and lines alike ("\n" or "\r" ends a line).
    explicit scripted_console(std::string script = {}) { type(script); }
    scripted_console(std::vector<script_part> parts, keep_output keep)
        : parts_(std::move(parts)), keep_(keep) {}
    // Typed in bursts, one part each.
    scripted_console(typing how, std::vector<std::string> bursts);

    void type(std::string_view more) { parts_.push_back({std::string(more), 1}); }
    // Runs once, when a read finds the script used up, before end_of_input is thrown: the
    // desk is still inside the screen that asked.
    void on_end(std::function<void()> at_end) { at_end_ = std::move(at_end); }

    [[nodiscard]] const std::string& output() const { return output_; }
    // The lines reported apart from the screens, each with a line end.
    [[nodiscard]] const std::string& reports() const { return reports_; }
    // What was written since the last call, for tests that look at one screen at a time.
    [[nodiscard]] std::string take_output();
    // The bytes of text written, markers left out; kept whatever is kept of the output.
    [[nodiscard]] std::size_t bytes_written() const { return bytes_; }
    [[nodiscard]] bool script_done() const;

    void write(std::string_view text) override;
    void clear() override { mark(clear_marker); }
    void set_colours() override { mark(colour_marker); }
    void list_directory() override { mark(listing_marker); }
    void report(std::string_view line) override;
    [[nodiscard]] int read_key() override;
    [[nodiscard]] std::string read_line() override;
    // The clock stands still but for pauses, each of which moves it on to its deadline.
    [[nodiscard]] clock::time_point now() override { return clock_; }
    void pause_until(clock::time_point deadline) override;

  private:
    // Where the next typed byte comes from.
    struct cursor {
        std::size_t part = 0;
        std::size_t round = 0;
        std::size_t at = 0;
    };

    // The next byte at the cursor, moving it on; false when the script is used up.
    [[nodiscard]] bool take(cursor& c, char& byte) const;
    [[noreturn]] void input_ends();
    // The next byte as a terminal would give it; nothing at a pause while a key is held.
    [[nodiscard]] std::optional<unsigned char> typed_byte(bool holding);
    void mark(std::string_view marker);

    std::vector<script_part> parts_;
    cursor next_;
    keep_output keep_ = keep_output::all;
    typing typing_ = typing::bytes;
    typed_input input_;
    // The last byte taken ended its burst.
    bool paused_ = false;
    std::function<void()> at_end_;
    std::string output_;
    std::string reports_;
    std::size_t taken_ = 0;
    std::size_t bytes_ = 0;
    clock::time_point clock_{};
};

}  // namespace railway::testing
