#pragma once
// The one way screens reach the user. The terminal implementation owns the real terminal;
// tests use a scripted one. Nothing above this layer touches a file descriptor.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace railway {

// Key codes as the screens compare them, whatever the terminal sends.
inline constexpr int key_enter = 13;
inline constexpr int key_backspace = 8;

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
    // One key press, without echo; Enter is key_enter and Backspace key_backspace.
    [[nodiscard]] virtual int read_key() = 0;
    // One typed line, echoed and editable, without its line end.
    [[nodiscard]] virtual std::string read_line() = 0;
    // Pauses for the given whole seconds of elapsed time. Work given here runs within the
    // pause, so a slow step the user would otherwise wait for is hidden behind it.
    virtual void delay(int seconds, const std::function<void()>& work) = 0;

    void delay(int seconds) { delay(seconds, {}); }
};

}  // namespace railway
