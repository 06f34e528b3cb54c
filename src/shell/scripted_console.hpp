#pragma once
// A console that plays typed input from a script and records what the screens write.
// Clears, colour changes, listings and pauses appear in the record as markers, so a test
// can compare a whole screen byte for byte; nothing sleeps.
#include <cstddef>
#include <string>
#include <string_view>

#include "shell/console.hpp"

namespace railway {

class scripted_console final : public console {
  public:
    static constexpr std::string_view clear_marker = "[clear]";
    static constexpr std::string_view colour_marker = "[colour]";
    static constexpr std::string_view listing_marker = "[dir]";
    static constexpr std::string_view pause_marker = "[pause]";

    // The script is the bytes the user types, keys and lines alike ("\n" or "\r" ends a line).
    explicit scripted_console(std::string script = {}) : script_(std::move(script)) {}

    void type(std::string_view more) { script_ += more; }
    [[nodiscard]] const std::string& output() const { return output_; }
    // What was written since the last call, for tests that look at one screen at a time.
    [[nodiscard]] std::string take_output();
    [[nodiscard]] bool script_done() const { return next_ == script_.size(); }

    void write(std::string_view text) override { output_ += text; }
    void clear() override { output_ += clear_marker; }
    void set_colours() override { output_ += colour_marker; }
    void list_directory() override { output_ += listing_marker; }
    [[nodiscard]] int read_key() override;
    [[nodiscard]] std::string read_line() override;
    // The clock stands still but for pauses, each of which moves it on to its deadline.
    [[nodiscard]] clock::time_point now() override { return clock_; }
    void pause_until(clock::time_point deadline) override;

  private:
    std::string script_;
    std::size_t next_ = 0;
    std::string output_;
    std::size_t taken_ = 0;
    clock::time_point clock_{};
};

}  // namespace railway
