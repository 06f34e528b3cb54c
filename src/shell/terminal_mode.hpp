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
    // The window may have changed its size: it did, or the desk was continued after a stop,
    // during which the change went to the shell alone.
    bool resized = false;
};

// While it lives, standard input (when it is a terminal) is in non-canonical mode without
// echo. The mode found and the default colours come back on every way out: destruction,
// exit(), std::terminate, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ and the crash
// signals, each of which then ends the process as it would have; the cursor is left at the
// start of a line. A stop (Ctrl-Z) puts them back too; when the desk is continued in the
// foreground it takes the mode the shell left as the one to put back, and its own again.
// The terminal is touched only while the desk is in front of it: a desk in the background
// leaves it alone and never waits on it. One at a time per process. Create it before the
// console and let it outlive the console, so that the console's last output is written
// before the mode goes back.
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

    // What the screen written to standard output leaves on the terminal, for every way out:
    // colours that want a reset, a cursor inside a line that wants a line end.
    static void note_screen(bool coloured, bool line_open) noexcept;
    // Resets the colours and ends the line now, where they need it, so that other text
    // stands on its own.
    static void leave_screen() noexcept;
    // While the desk is in the background of the terminal on fd, stops it with stop_signal
    // (SIGTTIN before a read, SIGTTOU before a write), as the kernel stops a background job
    // that reads; goes on at once where no shell could continue it. True when it was stopped
    // and continued: the terminal shows what others wrote meanwhile.
    static bool wait_until_in_front(int fd, int stop_signal) noexcept;

  private:
    std::terminate_handler previous_terminate_;
};

}  // namespace railway
