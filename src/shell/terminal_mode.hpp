#pragma once
// The terminal's mode for the whole run, and the one table of signals that must leave the
// terminal as it was found.
#include <exception>

namespace railway {

// What signals have left for the normal flow since it last looked.
struct terminal_events {
    // The desk was continued after a stop, in the foreground, and has its mode again: the
    // screen must be drawn again.
    bool continued = false;
    // The window changed its size.
    bool resized = false;
};

// While it lives, standard input (when it is a terminal) is in non-canonical mode without
// echo. The mode found and the default colours come back on every way out: destruction,
// exit(), std::terminate, SIGINT, SIGQUIT, SIGTERM, SIGHUP and the crash signals, each of
// which then ends the process as it would have. A stop (Ctrl-Z) puts them back too; when the
// desk is continued in the foreground it takes its mode again. One at a time per process.
// Create it before the console and let it outlive the console, so that the console's last
// output is written before the mode goes back.
class terminal_mode {
  public:
    terminal_mode();
    ~terminal_mode();
    terminal_mode(const terminal_mode&) = delete;
    terminal_mode& operator=(const terminal_mode&) = delete;

    // Readable while signals have left events to take; -1 while no mode is held. A reader
    // waits on it beside its input, so that no event waits for the next key.
    [[nodiscard]] static int event_fd() noexcept;
    // The events since the last call.
    [[nodiscard]] static terminal_events take_events() noexcept;

  private:
    std::terminate_handler previous_terminate_;
};

}  // namespace railway
