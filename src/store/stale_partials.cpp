#include "store/stale_partials.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <memory>
#include <vector>

#include "store/data_dir_layout.hpp"

namespace railway {

namespace {

struct fd_closer {
    int fd;
    ~fd_closer() {
        if (fd >= 0) ::close(fd);
    }
};

// The names in an open directory; the descriptor stays open.
std::vector<std::string> names_in(int dir_fd) {
    std::vector<std::string> names;
    const int copy = ::dup(dir_fd);
    if (copy < 0) return names;
    const std::unique_ptr<DIR, int (*)(DIR*)> d(::fdopendir(copy), ::closedir);
    if (!d) {
        ::close(copy);
        return names;
    }
    while (const dirent* e = ::readdir(d.get())) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

// A directory of this user beneath parent_fd, opened without following a link, so that
// nothing put in its place leads the removal elsewhere.
int open_own_dir(int parent_fd, const std::string& name) {
    const int fd =
        ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The files of a data directory, and its temporary names.
void remove_data_files(int dir_fd) {
    for (const std::string& name : names_in(dir_fd))
        if (name.ends_with(file_suffix)) (void)::unlinkat(dir_fd, name.c_str(), 0);
}

void remove_partial(int parent_fd, const std::string& name) {
    const fd_closer partial{open_own_dir(parent_fd, name)};
    if (partial.fd < 0) return;
    {
        const fd_closer trains{open_own_dir(partial.fd, std::string(trains_dir_name))};
        if (trains.fd >= 0) remove_data_files(trains.fd);
    }
    (void)::unlinkat(partial.fd, std::string(trains_dir_name).c_str(), AT_REMOVEDIR);
    remove_data_files(partial.fd);
    // Fails, and leaves it, when it holds anything a data directory does not.
    (void)::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR);
}

[[nodiscard]] bool process_is_gone(long long pid) {
    if (pid <= 0 || pid == ::getpid()) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string partial_name(const std::string& dir) {
    return dir + std::string(partial_dir_infix) + std::to_string(::getpid());
}

void remove_stale_partials(const std::string& dir) {
    const std::filesystem::path path(dir);
    const std::string parent = path.has_parent_path() ? path.parent_path().string() : ".";
    if (path.filename().empty()) return;
    const std::string prefix = path.filename().string() + std::string(partial_dir_infix);
    const fd_closer parent_fd{::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (parent_fd.fd < 0) return;
    for (const std::string& name : names_in(parent_fd.fd)) {
        if (!name.starts_with(prefix)) continue;
        const std::string_view digits = std::string_view(name).substr(prefix.size());
        long long pid = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) continue;
        if (process_is_gone(pid)) remove_partial(parent_fd.fd, name);
    }
}

}  // namespace railway
