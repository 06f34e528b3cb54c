#pragma once
// A file system that makes chosen calls fail, standing on any other one: the real one, or the
// one in memory so that an error can meet a kill or a power loss. A fault is aimed by the kind
// of call and the path it names ("the rename onto alpha1.txt"), not by counting the calls the
// code happens to make; a call on a descriptor names the path it was opened with.
#include <array>
#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/forwarding_file_system.hpp"

namespace railway::testing {

enum class fs_call { open, read, write, fsync, close, rename, link, remove, mkdir, list, lock };
inline constexpr std::array all_fs_calls = {
    fs_call::open,   fs_call::read, fs_call::write,  fs_call::fsync, fs_call::close, fs_call::rename,
    fs_call::link,   fs_call::remove, fs_call::mkdir, fs_call::list, fs_call::lock,
};
[[nodiscard]] std::string_view name_of(fs_call call);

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

// One call as it reached the file system: a rename or a link names two paths.
struct fs_event {
    fs_call call;
    std::string path;
    std::string second;
    bool operator==(const fs_event&) const = default;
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
    [[nodiscard]] const std::vector<fs_event>& journal() const { return journal_; }

    int open(const std::string& path, int flags, int mode) override;
    long read(int fd, std::span<char> into) override;
    long write(int fd, std::span<const char> bytes) override;
    int fsync(int fd) override;
    int close(int fd) override;
    int rename(const std::string& from, const std::string& to) override;
    int link(const std::string& from, const std::string& to) override;
    int remove(const std::string& path) override;
    int mkdir(const std::string& path) override;
    io_result<std::vector<std::string>> list(const std::string& dir) override;
    int lock(int fd) override;

  private:
    struct fault {
        fs_call call;
        path_filter where;
        int error;
        int nth;
        bool persistent;
        bool short_write;
        int seen = 0;
    };
    enum class verdict { pass, fail, cut_short };
    struct decision {
        verdict what = verdict::pass;
        int error = 0;
    };

    // What becomes of this call: made, failed, or (a write) cut short.
    [[nodiscard]] decision decide(const fs_event& e);
    [[nodiscard]] int fails(fs_call call, const std::string& path, const std::string& second = {});
    [[nodiscard]] std::string path_of(int fd) const;

    std::vector<fault> faults_;
    int strikes_ = 0;
    // The path each descriptor was opened with, for faults aimed at it.
    std::map<int, std::string> paths_;
    // Descriptors whose last write was cut short, with the error their next write gives.
    std::map<int, int> cut_;
    bool recording_ = false;
    std::vector<fs_event> journal_;
};

}  // namespace railway::testing
