#pragma once
// A file system that makes chosen calls fail, standing on any other one: the real one, or the
// one in memory so that an error can meet a kill or a power loss. A fault is aimed by the kind
// of call and the path it names ("the rename onto alpha1.txt"), not by counting the calls the
// code happens to make; a call on a descriptor names the path it was opened with.
#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/forwarding_file_system.hpp"

namespace railway::testing {

// Which paths a fault is aimed at; says itself in a test's messages.
class path_filter {
  public:
    path_filter(std::string what, std::function<bool(std::string_view)> test)
        : what_(std::move(what)), test_(std::move(test)) {}
    [[nodiscard]] bool matches(std::string_view path) const { return test_(path); }
    [[nodiscard]] const std::string& what() const { return what_; }

  private:
    std::string what_;
    std::function<bool(std::string_view)> test_;
};

[[nodiscard]] path_filter anywhere();
[[nodiscard]] path_filter exactly(std::string path);
[[nodiscard]] path_filter ends_with(std::string tail);

// A call as it reached the file system, for learning what an operation touches. A rename or
// a link names two paths, the new name first.
struct fs_record {
    fs_call call;
    std::string path;
    std::string second;
    bool operator==(const fs_record&) const = default;
};

class faulty_file_system final : public forwarding_file_system {
  public:
    explicit faulty_file_system(file_system& inner) : forwarding_file_system(inner) {}

    // Every matching call from now on fails with the error.
    void fail(fs_call call, path_filter where, int error = ENOSPC);
    // The nth matching call from now on fails; with persistent, every one after it too.
    void fail_nth(fs_call call, path_filter where, int nth, int error = ENOSPC,
                  bool persistent = false);
    void fail_once(fs_call call, path_filter where, int error = ENOSPC) {
        fail_nth(call, std::move(where), 1, error);
    }
    // The first matching write of two bytes or more writes only half of them and says so;
    // the next write on that descriptor fails with the error, as a disk filling up would.
    void short_write(path_filter where, int error = ENOSPC);
    // The same, writing the first `bytes` bytes (fewer than it was given) instead of half.
    void short_write(path_filter where, std::size_t bytes, int error = ENOSPC);
    // Every fault gone; calls work again.
    void heal();

    // Calls failed or cut short since the faults were last set.
    [[nodiscard]] int strikes() const { return strikes_; }
    [[nodiscard]] bool struck() const { return strikes_ > 0; }

    // Keeps every call from now on in the journal, to learn what an operation touches.
    void record() {
        journal_.clear();
        recording_ = true;
    }
    [[nodiscard]] const std::vector<fs_record>& journal() const { return journal_; }

    io_result<std::size_t> write(int fd, std::span<const char> bytes) override;

  protected:
    long around(const fs_event& e, pending_call call) override;

  private:
    struct fault {
        fs_call call;
        path_filter where;
        int error;
        int nth;
        bool persistent;
        bool short_write;
        // How much a short write writes; none for half.
        std::optional<std::size_t> bytes = std::nullopt;
        int seen = 0;
    };

    // The error of the first fault that strikes this call, or 0; short_writes picks the
    // faults that cut writes short rather than the ones that fail calls.
    [[nodiscard]] int strike(const fs_record& r, bool short_writes,
                             std::optional<std::size_t>* bytes = nullptr);
    [[nodiscard]] fs_record record_of(const fs_event& e) const;

    std::vector<fault> faults_;
    int strikes_ = 0;
    // The path each descriptor was opened with, for faults aimed at it.
    std::map<int, std::string> paths_;
    // Descriptors whose last write was cut short, with the error their next write gives.
    std::map<int, int> cut_;
    bool recording_ = false;
    std::vector<fs_record> journal_;
};

}  // namespace railway::testing
