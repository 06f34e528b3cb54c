#pragma once
// A console that plays typed bytes once and keeps nothing of what is written, only its size:
// the desk alone, for runs of many screens, where a console that records every screen would
// itself grow with each one. The bytes are a prefix and then a body played a number of times,
// so a long session needs no long script in memory. Pauses do not sleep.
#include <cstddef>
#include <functional>
#include <string>

#include "shell/console.hpp"

namespace railway::bench {

struct quiet_script {
    std::string prefix;
    std::string body;
    std::size_t times = 0;
};

class quiet_console final : public console {
  public:
    // at_end runs once, when a read finds the script used up, before end_of_input is thrown:
    // the desk is still inside the screen that asked.
    quiet_console(quiet_script script, std::function<void()> at_end)
        : script_(std::move(script)), at_end_(std::move(at_end)) {}

    [[nodiscard]] std::size_t bytes_written() const { return bytes_; }

    void write(std::string_view text) override { bytes_ += text.size(); }
    void clear() override {}
    void set_colours() override {}
    void list_directory() override {}
    [[nodiscard]] int read_key() override;
    [[nodiscard]] std::string read_line() override;
    [[nodiscard]] clock::time_point now() override { return clock::now(); }
    void pause_until(clock::time_point /*deadline*/) override {}

  private:
    [[nodiscard]] unsigned char next_byte();

    quiet_script script_;
    std::size_t next_ = 0;
    std::function<void()> at_end_;
    std::size_t bytes_ = 0;
};

}  // namespace railway::bench
