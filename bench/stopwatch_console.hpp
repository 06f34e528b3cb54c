#pragma once
// Passes everything to another console and notes how long the desk took from the moment a
// key was handed to it until it asked for the next one: the time a user waits for the next
// prompt, apart from the pauses that the other console may or may not sleep through.
#include <chrono>

#include "shell/console.hpp"

namespace railway::bench {

class stopwatch_console final : public console {
  public:
    explicit stopwatch_console(console& inner) : inner_(inner) {}

    // From the return of the last key or line to the start of the latest read.
    [[nodiscard]] clock::duration last_wait() const { return last_wait_; }

    void write(std::string_view text) override { inner_.write(text); }
    void clear() override { inner_.clear(); }
    void set_colours() override { inner_.set_colours(); }
    void list_directory() override { inner_.list_directory(); }
    void report(std::string_view line) override { inner_.report(line); }
    [[nodiscard]] int read_key() override;
    [[nodiscard]] std::string read_line() override;
    [[nodiscard]] clock::time_point now() override { return inner_.now(); }
    void pause_until(clock::time_point deadline) override { inner_.pause_until(deadline); }

  private:
    void read_starts() { last_wait_ = clock::now() - last_input_; }

    console& inner_;
    clock::time_point last_input_ = clock::now();
    clock::duration last_wait_{};
};

}  // namespace railway::bench
