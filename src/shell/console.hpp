#pragma once
// The one way screens reach the user. The terminal implementation owns the real terminal;
// tests use a scripted one. Nothing above this layer touches a file descriptor.
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shell/keys.hpp"

namespace railway {

// Thrown by a read when input has ended (standard input closed or exhausted). It unwinds out
// of the screen machine, which then ends the program as Exit does.
struct end_of_input : std::runtime_error {
    end_of_input() : std::runtime_error("end of input") {}
};

class console {
  public:
    virtual ~console() = default;

    virtual void write(std::string_view text) = 0;
    virtual void clear() = 0;
    // Blue background, bright white text.
    virtual void set_colours() = 0;
    // Lists the working directory, page by page where a user can page through it.
    virtual void list_directory() = 0;
    // One line that is no part of a screen: a refusal or an error, said where errors go.
    virtual void report(std::string_view line) = 0;
    // One key press, without echo, as one code of keys.hpp, however many bytes the terminal
    // sent for it.
    [[nodiscard]] virtual int read_key() = 0;
    // One typed line, echoed and editable, without its line end.
    [[nodiscard]] virtual std::string read_line() = 0;
    using clock = std::chrono::steady_clock;

    // The time on the clock that pauses keep. A screen that has slow work to do before a pause
    // takes the time first, does the work, then pauses until its deadline, so that the work is
    // hidden inside the pause.
    [[nodiscard]] virtual clock::time_point now() = 0;
    // Waits until the deadline has passed; keys typed meanwhile wait for the next read.
    virtual void pause_until(clock::time_point deadline) = 0;

    // Pauses for the given whole seconds of elapsed time.
    void delay(int seconds) { pause_until(now() + std::chrono::seconds(seconds)); }
};

}  // namespace railway
