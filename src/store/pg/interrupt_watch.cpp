/*
 * Swaps in a handler that only stores the signal's number, and puts the earlier handling back at
 * the end. The state is shared by the whole process, so watches must not overlap: a second would
 * clear caught and save note_signal as the earlier handler.
 */
#include "store/pg/interrupt_watch.hpp"

#include <signal.h>

#include <array>

namespace railway::pg {

namespace {

constexpr std::array<int, 3> watched = {SIGINT, SIGTERM, SIGHUP};

// The one place a signal handler may write; 0 while none came.
volatile sig_atomic_t caught = 0;

std::array<struct sigaction, watched.size()> earlier{};

extern "C" void note_signal(int sig) {
    caught = sig;
}

}  // namespace

interrupt_watch::interrupt_watch() {
    caught = 0;
    struct sigaction note {};
    note.sa_handler = note_signal;
    // Interrupted system calls resume where the system allows it.
    note.sa_flags = SA_RESTART;
    sigemptyset(&note.sa_mask);
    for (std::size_t i = 0; i < watched.size(); ++i) {
        (void)::sigaction(watched[i], nullptr, &earlier[i]);
        if (earlier[i].sa_handler != SIG_IGN) (void)::sigaction(watched[i], &note, nullptr);
    }
}

interrupt_watch::~interrupt_watch() {
    for (std::size_t i = 0; i < watched.size(); ++i)
        (void)::sigaction(watched[i], &earlier[i], nullptr);
    if (caught != 0) (void)::raise(caught);
}

bool interrupt_watch::interrupted() const {
    return caught != 0;
}

}  // namespace railway::pg
