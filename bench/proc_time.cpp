// proc_time [-n RUNS] [-i INPUT] [-C DIR] [-e] [-f FLOOR] -- COMMAND ARGS...
//
// Runs the command RUNS times (default 5), one after the other, with standard input from
// INPUT (default /dev/null), standard output and error to /dev/null and DIR as the working
// directory; -e empties DIR before each run, so every run starts on nothing. Prints one line:
//   runs=R wall_median_ms=.. wall_min_ms=.. cpu_median_ms=.. cpu_min_ms=.. maxrss_kb=..
// CPU time is user plus system time of the command and its children (wait4), and maxrss the
// largest resident size any run reached. A run that does not exit with status 0 fails all.
// With -f, the program FLOOR (no arguments, input from /dev/null, in DIR, after the same
// emptying) runs RUNS times too, interleaved with the command, the first of the two changing
// from one round to the next; the line then goes on with the same keys for it, each
// beginning with floor_.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct options {
    int runs = 5;
    std::string input = "/dev/null";
    std::string dir = ".";
    bool empty_dir = false;
    std::vector<char*> command;
    std::vector<char*> floor;
};

struct run_time {
    double wall_ms;
    double cpu_ms;
    long maxrss_kb;
};

std::optional<options> parse_options(int argc, char** argv) {
    options o;
    int i = 1;
    for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "-e") {
            o.empty_dir = true;
        } else if (i + 1 >= argc) {
            return std::nullopt;
        } else if (flag == "-n") {
            const std::string_view v = argv[++i];
            const auto r = std::from_chars(v.data(), v.data() + v.size(), o.runs);
            if (r.ec != std::errc{} || o.runs < 1) return std::nullopt;
        } else if (flag == "-i") {
            o.input = argv[++i];
        } else if (flag == "-C") {
            o.dir = argv[++i];
        } else if (flag == "-f") {
            o.floor = {argv[++i], nullptr};
        } else {
            return std::nullopt;
        }
    }
    if (i + 1 >= argc) return std::nullopt;
    o.command.assign(argv + i + 1, argv + argc);
    o.command.push_back(nullptr);
    return o;
}

void empty_directory(const std::string& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        std::filesystem::remove_all(entry.path());
}

// In the child: the descriptors and the directory, then the command. Never returns.
[[noreturn]] void exec_child(const options& o, const std::string& input,
                             const std::vector<char*>& command) {
    const int in = ::open(input.c_str(), O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 ||
        ::chdir(o.dir.c_str()) != 0)
        ::_exit(126);
    ::execvp(command[0], command.data());
    ::_exit(127);
}

double ms_between(const timespec& a, const timespec& b) {
    return static_cast<double>(b.tv_sec - a.tv_sec) * 1e3 +
           static_cast<double>(b.tv_nsec - a.tv_nsec) / 1e6;
}

double ms_of(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

std::optional<run_time> run_once(const options& o, const std::string& input,
                                 const std::vector<char*>& command) {
    if (o.empty_dir) empty_directory(o.dir);
    timespec start{};
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) exec_child(o, input, command);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "proc_time: %s ended with status %d\n", command[0],
                     WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        return std::nullopt;
    }
    return run_time{ms_between(start, end), ms_of(usage.ru_utime) + ms_of(usage.ru_stime),
                    usage.ru_maxrss};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void print_times(const std::vector<run_time>& times, const char* prefix) {
    std::vector<double> wall;
    std::vector<double> cpu;
    long maxrss = 0;
    for (const run_time& t : times) {
        wall.push_back(t.wall_ms);
        cpu.push_back(t.cpu_ms);
        maxrss = std::max(maxrss, t.maxrss_kb);
    }
    std::printf(
        "%sruns=%zu %swall_median_ms=%.3f %swall_min_ms=%.3f %scpu_median_ms=%.3f "
        "%scpu_min_ms=%.3f %smaxrss_kb=%ld",
        prefix, times.size(), prefix, median(wall), prefix,
        *std::min_element(wall.begin(), wall.end()), prefix, median(cpu), prefix,
        *std::min_element(cpu.begin(), cpu.end()), prefix, maxrss);
}

}  // namespace

int main(int argc, char** argv) {
    const auto o = parse_options(argc, argv);
    if (!o) {
        std::fprintf(stderr,
                     "usage: proc_time [-n RUNS] [-i INPUT] [-C DIR] [-e] [-f FLOOR] -- COMMAND "
                     "ARGS...\n");
        return 2;
    }
    std::vector<run_time> times;
    std::vector<run_time> floor_times;
    const auto run_into = [&](std::vector<run_time>& into, const std::string& input,
                              const std::vector<char*>& command) {
        const auto t = run_once(*o, input, command);
        if (t) into.push_back(*t);
        return t.has_value();
    };
    try {
        for (int r = 0; r < o->runs; ++r) {
            const bool floor_first = !o->floor.empty() && r % 2 == 1;
            if (floor_first && !run_into(floor_times, "/dev/null", o->floor)) return 1;
            if (!run_into(times, o->input, o->command)) return 1;
            if (!o->floor.empty() && !floor_first && !run_into(floor_times, "/dev/null", o->floor))
                return 1;
        }
    } catch (const std::filesystem::filesystem_error& e) {
        std::fprintf(stderr, "proc_time: %s\n", e.what());
        return 1;
    }
    print_times(times, "");
    if (!floor_times.empty()) {
        std::printf(" ");
        print_times(floor_times, "floor_");
    }
    std::printf("\n");
    return 0;
}
