#pragma once
// What the desk writes to the terminal: held until a read or a pause needs it shown, and kept
// from the last clear on, so that the screen can be drawn again after the desk was stopped.
#include <string>
#include <string_view>

namespace railway {

// Writes all of text, resuming after partial writes and signals. A terminal that is gone
// leaves nothing to report to, so a failure just drops the rest. Async-signal-safe.
void write_all(int fd, std::string_view text) noexcept;

class terminal_output {
  public:
    explicit terminal_output(int fd) : fd_(fd) {}
    ~terminal_output() { flush(); }
    terminal_output(const terminal_output&) = delete;
    terminal_output& operator=(const terminal_output&) = delete;

    void write(std::string_view text);
    void clear();
    // Blue background, bright white text, from here on.
    void set_colours();
    // The screen as it was: the colours, a clear, and all written since the last clear.
    void redraw();
    // Writes out what is held.
    void flush();

  private:
    void hold(std::string_view text);

    int fd_;
    std::string pending_;
    std::string screen_;
    bool coloured_ = false;
};

}  // namespace railway
