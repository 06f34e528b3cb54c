#pragma once
// Runs a program with plain pipes in place of a terminal, so that a test sees what it writes
// to standard output and to standard error apart, and its exit status.
#include <string>
#include <vector>

namespace railway::testing {

struct captured_run {
    int status = -1;  // the exit status, or 128 + the signal that ended the program
    std::string out;
    std::string err;
};

struct run_setup {
    std::string working_dir;  // ours when empty
    std::string input;        // standard input, then its end
    std::string stdout_path;  // when set, standard output goes to this file and out stays empty
};

// argv[0] is the path of the program.
[[nodiscard]] captured_run run_captured(const std::vector<std::string>& argv,
                                        const run_setup& setup);
// The same in working_dir, with this input.
[[nodiscard]] captured_run run_captured(const std::vector<std::string>& argv,
                                        std::string working_dir, std::string input = "");

}  // namespace railway::testing
