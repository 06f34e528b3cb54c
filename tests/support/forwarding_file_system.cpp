/*
 * Wraps calls to an inner file system so that around decides whether each wrapped call is made and
 * can change its outcome. The helpers describe the call as an event and pack the real one into a
 * closure that returns a number, negative for an error. Calls without a value rebuild their result
 * from that number; those with a value go through giving, which keeps the full result aside.
 */
#include "support/forwarding_file_system.hpp"

#include <optional>

namespace railway::testing {

std::string_view name_of(fs_call call) {
    // Indexed by the enumerator's value, so the order must follow fs_call. Too many names do not
    // compile, but a missing one leaves an empty string at the end.
    static constexpr std::array<std::string_view, all_fs_calls.size()> names = {
        "open", "read",   "write",  "fsync",     "close",      "rename",
        "link", "remove", "mkdir",  "list",      "lock",       "open_root",
        "stat", "fstat",  "fchmod", "ftruncate", "remove_dir", "sync_all"};
    return names[static_cast<std::size_t>(call)];
}

// The slash is added only where it is lacking: "/a" and "/a/" with "b" both give "/a/b".
std::string spelled(const held_dir& at, std::string_view below) {
    std::string path = at.path;
    if (!path.ends_with('/')) path += '/';
    path += below;
    return path;
}

io_result<void> forwarding_file_system::on_descriptor(fs_call kind, int fd,
                                                      io_result<void> (file_system::*made)(int)) {
    auto call = [&] { return long{code_of((inner_.*made)(fd))}; };
    return done_or(static_cast<int>(around({kind, {}, {}, fd}, pending_call(call))));
}

io_result<void> forwarding_file_system::on_path(
    fs_call kind, const held_dir& at, std::string_view below,
    io_result<void> (file_system::*made)(const held_dir&, std::string_view)) {
    auto call = [&] { return long{code_of((inner_.*made)(at, below))}; };
    const std::string path = spelled(at, below);
    return done_or(static_cast<int>(around({kind, path}, pending_call(call))));
}

io_result<void> forwarding_file_system::on_two_paths(
    fs_call kind, const held_dir& at, std::string_view from, std::string_view to,
    io_result<void> (file_system::*made)(const held_dir&, std::string_view, std::string_view)) {
    auto call = [&] { return long{code_of((inner_.*made)(at, from, to))}; };
    // The event carries the new name first, although the inner call takes the old one first;
    // records and faults read the names in that order.
    const std::string new_name = spelled(at, to);
    const std::string old_name = spelled(at, from);
    return done_or(static_cast<int>(around({kind, new_name, old_name}, pending_call(call))));
}

template <typename value, typename call_type>
io_result<value> forwarding_file_system::giving(const fs_event& e, call_type made) {
    // Stays empty when around returns without making the call, which tells a refused call from one
    // that failed beneath.
    std::optional<io_result<value>> given;
    auto call = [&] {
        given.emplace(made());
        if (given->ok()) return 0L;
        const io_failure& f = given->failure();
        // A missing file is recognised by its kind and handed to around as ENOENT, whatever
        // f.error holds.
        return f.kind == io_error_kind::not_found ? long{-ENOENT} : long{-f.error};
    };
    const long r = around(e, pending_call(call));
    // Once the call was made its own result stands, and the number from around is used only when
    // it was not.
    if (given) return std::move(*given);
    return failure_of(static_cast<int>(r));
}

io_result<std::vector<std::string>> forwarding_file_system::list(const held_dir& dir) {
    return giving<std::vector<std::string>>({fs_call::list, dir.path},
                                            [&] { return inner_.list(dir); });
}

io_result<file_info> forwarding_file_system::stat(const held_dir& at, std::string_view below) {
    // Only the event uses the joined path; the inner call still gets the held directory and the
    // name below it.
    const std::string path = spelled(at, below);
    return giving<file_info>({fs_call::stat, path}, [&] { return inner_.stat(at, below); });
}

// Aimed at as a stat is: the same question of a path as the operator spelled it.
io_result<file_info> forwarding_file_system::stat_path(const std::string& path) {
    return giving<file_info>({fs_call::stat, path}, [&] { return inner_.stat_path(path); });
}

io_result<file_info> forwarding_file_system::fstat(int fd) {
    // The event has no path, only the descriptor, so an override of around that wants the name
    // must remember it from the open.
    return giving<file_info>({fs_call::fstat, {}, {}, fd}, [&] { return inner_.fstat(fd); });
}

}  // namespace railway::testing
