#include "store/file_ops.hpp"

#include <fcntl.h>

#include <array>
#include <cerrno>

namespace railway {

namespace {

constexpr std::string_view temp_name = "temp.txt";

[[nodiscard]] bool write_all(file_system& fs, int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const long n = fs.write(fd, bytes);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

[[nodiscard]] bool sync_dir(file_system& fs, const std::string& dir) {
    unique_file d(fs, fs.open(dir, O_RDONLY | O_DIRECTORY, 0));
    return d.valid() && fs.fsync(d.get()) == 0 && d.reset() == 0;
}

// The temporary file written, flushed to the disk and closed; removed again on failure.
[[nodiscard]] bool write_temp(file_system& fs, const std::string& temp, std::string_view content) {
    unique_file f(fs, fs.open(temp, O_WRONLY | O_CREAT | O_TRUNC, 0666));
    if (!f.valid()) return false;
    const bool ok = write_all(fs, f.get(), content) && fs.fsync(f.get()) == 0;
    if (f.reset() == 0 && ok) return true;
    (void)fs.remove(temp);
    return false;
}

std::string join(const std::string& dir, std::string_view name) {
    return dir + '/' + std::string(name);
}

}  // namespace

std::optional<std::string> read_file(file_system& fs, const std::string& path) {
    unique_file f(fs, fs.open(path, O_RDONLY, 0));
    if (!f.valid()) return std::nullopt;
    std::string text;
    std::array<char, 16384> chunk;
    for (;;) {
        const long n = fs.read(f.get(), chunk);
        if (n < 0) return std::nullopt;
        if (n == 0) return text;
        text.append(chunk.data(), static_cast<std::size_t>(n));
        if (text.size() > max_file_size) return std::nullopt;
    }
}

bool replace_file(file_system& fs, const std::string& dir, std::string_view name,
                  std::string_view content) {
    const std::string temp = join(dir, temp_name);
    const std::string target = join(dir, name);
    // Kept to put back if the new name cannot be made durable: a caller told that the write
    // failed must find the old content.
    const auto previous = read_file(fs, target);
    if (!write_temp(fs, temp, content)) return false;
    if (fs.rename(temp, target) != 0) {
        (void)fs.remove(temp);
        return false;
    }
    if (sync_dir(fs, dir)) return true;
    if (previous && write_temp(fs, temp, *previous)) {
        if (fs.rename(temp, target) != 0) (void)fs.remove(temp);
        (void)sync_dir(fs, dir);
    }
    return false;
}

create_result create_exclusive(file_system& fs, const std::string& dir, std::string_view name,
                               std::string_view content) {
    // Linking a finished temporary file gives the new name its whole content at once, and
    // refuses a name that exists.
    const std::string temp = join(dir, temp_name);
    if (!write_temp(fs, temp, content)) return create_result::failed;
    const int linked = fs.link(temp, join(dir, name));
    (void)fs.remove(temp);
    if (linked == -EEXIST) return create_result::exists;
    if (linked != 0) return create_result::failed;
    return sync_dir(fs, dir) ? create_result::created : create_result::failed;
}

bool cfileexists(file_system& fs, const std::string& filename) {
    unique_file f(fs, fs.open(filename, O_RDONLY, 0));
    return f.valid();
}

}  // namespace railway
