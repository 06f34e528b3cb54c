// Holds the terminal mode as the desk does, says "ready" in the desk's colours, waits for one
// byte, then leaves the way its argument names: the ways out that the desk itself should never
// take.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "shell/terminal_mode.hpp"
#include "shell/terminal_output.hpp"

namespace {

[[noreturn]] void leave(std::string_view how) {
    if (how == "throw") throw std::runtime_error("nobody catches this");
    if (how == "exit") std::exit(3);
    if (how == "segv") {
        // A page that may not be touched: a real fault, which no sanitizer check comes before.
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED) *static_cast<volatile int*>(page) = 1;
    }
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const railway::terminal_mode mode;
    railway::terminal_output out(STDOUT_FILENO);
    out.clear();
    out.set_colours();
    out.write("ready");
    out.flush();
    char byte = 0;
    if (read(STDIN_FILENO, &byte, 1) != 1) return 2;
    leave(argv[1]);
}
