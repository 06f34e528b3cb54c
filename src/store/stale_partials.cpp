#include "store/stale_partials.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <vector>

#include "store/data_dir_layout.hpp"

namespace railway {

namespace {

// A directory held open, and the names it held when it was listed.
struct listed_dir {
    unique_file file;
    held_dir held;
    std::vector<std::string> names;
};

// The directory beneath at, when it is a directory of this user and its names could be
// listed; nothing otherwise. A listing that failed is no empty directory.
std::optional<listed_dir> own_listed_dir(file_system& fs, const held_dir& at,
                                         std::string_view below) {
    unique_file file(fs, fs.open(at, below, O_RDONLY | O_DIRECTORY, 0));
    if (!file.valid()) return std::nullopt;
    const auto info = fs.fstat(file.get());
    if (!info || info->kind != file_kind::directory || info->owner != ::geteuid())
        return std::nullopt;
    std::string path = at.path;
    if (!path.ends_with('/')) path += '/';
    held_dir held{file.get(), path + std::string(below)};
    auto names = fs.list(held);
    if (!names) return std::nullopt;
    return listed_dir{std::move(file), std::move(held), std::move(*names)};
}

// A regular file named as a data directory's files are.
bool data_file(file_system& fs, const held_dir& dir, const std::string& name) {
    if (!name.ends_with(file_suffix)) return false;
    const auto info = fs.stat(dir, name);
    return info && info->kind == file_kind::regular;
}

bool only_data_files(file_system& fs, const listed_dir& dir) {
    for (const std::string& name : dir.names)
        if (!data_file(fs, dir.held, name)) return false;
    return true;
}

// Everything in it is known to be a data directory's before anything is removed; the
// removals are made beneath the descriptors that were checked.
void remove_partial(file_system& fs, const held_dir& parent, const std::string& name) {
    const auto partial = own_listed_dir(fs, parent, name);
    if (!partial) return;
    bool has_trains = false;
    for (const std::string& n : partial->names) {
        if (n == trains_dir_name)
            has_trains = true;
        else if (!data_file(fs, partial->held, n))
            return;
    }
    const auto trains =
        has_trains ? own_listed_dir(fs, partial->held, trains_dir_name) : std::nullopt;
    if (has_trains && (!trains || !only_data_files(fs, *trains))) return;
    if (trains) {
        for (const std::string& n : trains->names) (void)fs.remove(trains->held, n);
        (void)fs.remove_dir(partial->held, trains_dir_name);
    }
    for (const std::string& n : partial->names)
        if (n != trains_dir_name) (void)fs.remove(partial->held, n);
    // Fails, and leaves it, when something came into it meanwhile.
    (void)fs.remove_dir(parent, name);
}

[[nodiscard]] bool process_is_gone(long long pid) {
    if (pid <= 0 || pid == ::getpid()) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The process whose partial directory the name is; nothing for any other name.
std::optional<long long> partial_pid(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    long long pid = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return pid;
}

}  // namespace

std::string partial_name(const std::string& dir) {
    return dir + std::string(partial_dir_infix) + std::to_string(::getpid());
}

void remove_stale_partials(file_system& fs, const held_dir& parent, std::string_view name) {
    if (name.empty()) return;
    const std::string prefix = std::string(name) + std::string(partial_dir_infix);
    const auto names = fs.list(parent);
    if (!names) return;
    for (const std::string& n : *names)
        if (const auto pid = partial_pid(n, prefix); pid && process_is_gone(*pid))
            remove_partial(fs, parent, n);
}

}  // namespace railway
