#pragma once
// Another file system (the real one, in the benchmarks), counting what the store asks of it: files
// opened for reading and for writing, fsyncs and bytes, and the time spent in each kind of call, so
// a benchmark can say what one operation costs in calls and which of them its time goes to.
#include <array>
#include <cstddef>

#include "support/forwarding_file_system.hpp"

namespace railway::bench {

// The kinds of call whose time is kept apart; names are renames, links and removes.
enum class call_kind { open, read, write, fsync, close, names, other };
inline constexpr std::size_t call_kinds = 7;
[[nodiscard]] const char* call_kind_name(call_kind kind);

struct fs_counts {
    long reads = 0;   // files (not directories) opened for reading
    long writes = 0;  // files opened for writing
    long fsyncs = 0;  // of files and of directories
    long names = 0;   // renames, links and removes
    long long bytes_read = 0;
    long long bytes_written = 0;
    std::array<double, call_kinds> seconds{};  // spent inside the calls of each kind

    [[nodiscard]] double in(call_kind kind) const {
        return seconds[static_cast<std::size_t>(kind)];
    }
    [[nodiscard]] double in_calls() const;
};

class counting_file_system final : public testing::forwarding_file_system {
  public:
    explicit counting_file_system(file_system& inner) : forwarding_file_system(inner) {}

    [[nodiscard]] const fs_counts& counts() const { return counts_; }
    void reset() { counts_ = {}; }

  protected:
    // Runs the call, adds its time to its kind and counts what it did; returns its result.
    long around(const testing::fs_event& e, testing::pending_call call) override;

  private:
    fs_counts counts_;
};

}  // namespace railway::bench
