#pragma once
// What the desk writes to the terminal: held until a read or a pause needs it shown, and kept
// from the last clear on, so that the screen can be drawn again after the desk was stopped.
#include <string>
#include <string_view>

namespace railway {

// Writes all of text, resuming after partial writes and signals. A terminal that is gone
// leaves nothing to report to, so a failure just drops the rest. Async-signal-safe.
void write_all(int fd, std::string_view text) noexcept;

// Clearing and colours are sent only to a terminal that shows them: a terminal whose TERM is
// not "dumb". Pipes and files get the text alone.
[[nodiscard]] bool shows_escapes(int fd) noexcept;

class terminal_output {
  public:
    explicit terminal_output(int fd);
    ~terminal_output() { flush(); }
    terminal_output(const terminal_output&) = delete;
    terminal_output& operator=(const terminal_output&) = delete;

    void write(std::string_view text);
    void clear();
    // Blue background, bright white text, for the whole screen from here on, as the colour
    // command of a console does: a screen cleared just before is cleared again in the colours.
    void set_colours();
    // The screen as it was: the colours, a clear, and all written since the last clear.
    void redraw();
    // Writes out what is held. A desk in the background stops here until it is in front.
    void flush();
    // Writes out what is held and leaves the terminal for other text: the colours reset and,
    // on a terminal, the cursor at the start of a line.
    void end_screen();

  private:
    void hold(std::string_view text);
    // The colours, a clear and the record in place of what was held.
    void hold_whole_screen();

    int fd_;
    bool terminal_;
    bool escapes_;
    std::string pending_;
    std::string screen_;
    bool coloured_ = false;
    // A clear has been asked for: the screen shows nothing older than the record.
    bool cleared_ = false;
    // The text held or written last leaves the cursor inside a line.
    bool line_open_ = false;
};

}  // namespace railway
