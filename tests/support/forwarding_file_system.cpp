#include "support/forwarding_file_system.hpp"

#include <optional>

namespace railway::testing {

std::string_view name_of(fs_call call) {
    static constexpr std::array<std::string_view, all_fs_calls.size()> names = {
        "open", "read",   "write", "fsync", "close", "rename",
        "link", "remove", "mkdir", "list",  "lock"};
    return names[static_cast<std::size_t>(call)];
}

int forwarding_file_system::on_descriptor(fs_call kind, int fd, int (file_system::*made)(int)) {
    auto call = [&] { return long{(inner_.*made)(fd)}; };
    return static_cast<int>(around({kind, {}, {}, fd}, pending_call(call)));
}

int forwarding_file_system::on_path(fs_call kind, const std::string& path,
                                    int (file_system::*made)(const std::string&)) {
    auto call = [&] { return long{(inner_.*made)(path)}; };
    return static_cast<int>(around({kind, path}, pending_call(call)));
}

int forwarding_file_system::on_two_paths(fs_call kind, const std::string& from,
                                         const std::string& to,
                                         int (file_system::*made)(const std::string&,
                                                                  const std::string&)) {
    auto call = [&] { return long{(inner_.*made)(from, to)}; };
    return static_cast<int>(around({kind, to, from}, pending_call(call)));
}

io_result<std::vector<std::string>> forwarding_file_system::list(const std::string& dir) {
    std::optional<io_result<std::vector<std::string>>> names;
    auto call = [&] {
        names.emplace(inner_.list(dir));
        const io_failure& f = names->failure();
        if (names->ok()) return 0L;
        return f.kind == io_error_kind::not_found ? long{-ENOENT} : long{-f.error};
    };
    const long r = around({fs_call::list, dir}, pending_call(call));
    if (names) return std::move(*names);
    return failure_of(static_cast<int>(r));
}

}  // namespace railway::testing
