#pragma once
// A file system that hands every call to another one. Each file system of the tests and the
// benchmarks stands on one of these and changes only what it must, so they stack: a failing
// one over the one in memory, a counting one over the real one. A layer that watches or
// changes every call (to time it, count it or make it fail) overrides around() alone.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "store/file_system.hpp"

namespace railway::testing {

enum class fs_call {
    open,
    read,
    write,
    fsync,
    close,
    rename,
    link,
    remove,
    mkdir,
    list,
    lock,
    open_root,
    stat,
    fstat,
    fchmod,
    ftruncate,
    remove_dir,
    sync_all,
};
inline constexpr std::array all_fs_calls = {
    fs_call::open,      fs_call::read,       fs_call::write,    fs_call::fsync, fs_call::close,
    fs_call::rename,    fs_call::link,       fs_call::remove,   fs_call::mkdir, fs_call::list,
    fs_call::lock,      fs_call::open_root,  fs_call::stat,     fs_call::fstat, fs_call::fchmod,
    fs_call::ftruncate, fs_call::remove_dir, fs_call::sync_all,
};
[[nodiscard]] std::string_view name_of(fs_call call);

// One call on its way down. A call on a descriptor names no path; a rename or a link names
// two, the new name first. A path beneath a held directory is named as the directory's path
// and the path beneath it joined, so that a fault is aimed the same way at any depth.
struct fs_event {
    fs_call call;
    std::string_view path;
    std::string_view second = {};
    int fd = -1;
    int flags = 0;  // of an open
};

// What a call came to as the system call would say it: a descriptor or 0, or -errno. The
// layers pass results down and up in this form.
[[nodiscard]] inline int code_of(const io_result<void>& r) {
    return -errno_of(r);
}
[[nodiscard]] inline int code_of(const io_result<int>& r) {
    return r ? *r : -errno_of(r);
}
[[nodiscard]] inline long code_of(const io_result<std::size_t>& r) {
    return r ? static_cast<long>(*r) : -long{errno_of(r)};
}

// The path beneath a held directory, as it is named in an fs_event.
[[nodiscard]] std::string spelled(const held_dir& at, std::string_view below);

// The call itself, made when a layer lets it through; passed without copying or allocating.
class pending_call {
  public:
    template <typename call_type>
    explicit pending_call(call_type& call)
        : call_(&call), run_([](void* c) { return (*static_cast<call_type*>(c))(); }) {}
    long operator()() const { return run_(call_); }

  private:
    void* call_;
    long (*run_)(void*);
};

class forwarding_file_system : public file_system {
  public:
    explicit forwarding_file_system(file_system& inner) : inner_(inner) {}

    io_result<int> open(const held_dir& at, std::string_view below, int flags, int mode) override {
        auto call = [&] { return long{code_of(inner_.open(at, below, flags, mode))}; };
        const std::string path = spelled(at, below);
        return opened(around({fs_call::open, path, {}, -1, flags}, pending_call(call)));
    }
    io_result<std::size_t> read(int fd, std::span<char> into) override {
        auto call = [&] { return code_of(inner_.read(fd, into)); };
        return counted(around({fs_call::read, {}, {}, fd}, pending_call(call)));
    }
    io_result<std::size_t> write(int fd, std::span<const char> bytes) override {
        auto call = [&] { return code_of(inner_.write(fd, bytes)); };
        return counted(around({fs_call::write, {}, {}, fd}, pending_call(call)));
    }
    io_result<void> fsync(int fd) override {
        return on_descriptor(fs_call::fsync, fd, &file_system::fsync);
    }
    io_result<void> close(int fd) override {
        return on_descriptor(fs_call::close, fd, &file_system::close);
    }
    io_result<void> lock(int fd, lock_kind kind) override {
        auto call = [&] { return long{code_of(inner_.lock(fd, kind))}; };
        return done_or(static_cast<int>(around({fs_call::lock, {}, {}, fd}, pending_call(call))));
    }
    io_result<void> rename(const held_dir& at, std::string_view from,
                           std::string_view to) override {
        return on_two_paths(fs_call::rename, at, from, to, &file_system::rename);
    }
    io_result<void> link(const held_dir& at, std::string_view from, std::string_view to) override {
        return on_two_paths(fs_call::link, at, from, to, &file_system::link);
    }
    io_result<void> remove(const held_dir& at, std::string_view below) override {
        return on_path(fs_call::remove, at, below, &file_system::remove);
    }
    io_result<void> mkdir(const held_dir& at, std::string_view below) override {
        return on_path(fs_call::mkdir, at, below, &file_system::mkdir);
    }
    io_result<void> remove_dir(const held_dir& at, std::string_view below) override {
        return on_path(fs_call::remove_dir, at, below, &file_system::remove_dir);
    }
    io_result<std::vector<std::string>> list(const held_dir& dir) override;
    io_result<int> open_root(const std::string& path) override {
        auto call = [&] { return long{code_of(inner_.open_root(path))}; };
        return opened(around({fs_call::open_root, path}, pending_call(call)));
    }
    io_result<file_info> stat(const held_dir& at, std::string_view below) override;
    io_result<file_info> stat_path(const std::string& path) override;
    io_result<file_info> fstat(int fd) override;
    io_result<void> fchmod(int fd, unsigned mode) override {
        auto call = [&] { return long{code_of(inner_.fchmod(fd, mode))}; };
        return done_or(static_cast<int>(around({fs_call::fchmod, {}, {}, fd}, pending_call(call))));
    }
    io_result<void> ftruncate(int fd, unsigned long long size) override {
        auto call = [&] { return long{code_of(inner_.ftruncate(fd, size))}; };
        return done_or(
            static_cast<int>(around({fs_call::ftruncate, {}, {}, fd}, pending_call(call))));
    }
    io_result<void> sync_all(int fd) override {
        return on_descriptor(fs_call::sync_all, fd, &file_system::sync_all);
    }

  protected:
    // Every call passes here on its way down, its result in the form code_of() gives. Gives
    // the call's result, or a negative errno without making the call.
    virtual long around(const fs_event& /*e*/, pending_call call) { return call(); }

    [[nodiscard]] file_system& inner() { return inner_; }

  private:
    // A descriptor, or the failure of an open a layer refused or the call gave.
    [[nodiscard]] static io_result<int> opened(long r) {
        if (r < 0) return failure_of(static_cast<int>(r));
        return static_cast<int>(r);
    }
    // The bytes a read or a write took, or its failure.
    [[nodiscard]] static io_result<std::size_t> counted(long r) {
        if (r < 0) return failure_of(static_cast<int>(r));
        return static_cast<std::size_t>(r);
    }
    io_result<void> on_descriptor(fs_call kind, int fd, io_result<void> (file_system::*made)(int));
    io_result<void> on_path(fs_call kind, const held_dir& at, std::string_view below,
                            io_result<void> (file_system::*made)(const held_dir&,
                                                                 std::string_view));
    io_result<void> on_two_paths(
        fs_call kind, const held_dir& at, std::string_view from, std::string_view to,
        io_result<void> (file_system::*made)(const held_dir&, std::string_view, std::string_view));
    // A call that gives a value or why there is none: a layer may refuse it but not change
    // what it gives.
    template <typename value, typename call_type>
    io_result<value> giving(const fs_event& e, call_type made);

    file_system& inner_;
};

}  // namespace railway::testing
