#include "store/file_ops.hpp"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "store/data_dir_layout.hpp"

namespace railway {

namespace {

constexpr std::string_view temp_name = temp_file_name;
constexpr std::string_view backup_name = backup_file_name;

// A name of the desk's own is removed only while it is a regular file: a link, a FIFO or a
// directory put there by someone else stays, and the write that needed the name fails.
io_result<void> remove_own(file_system& fs, const held_dir& at, std::string_view path) {
    const auto info = fs.stat(at, path);
    if (!info) return info.failure().kind == io_error_kind::not_found ? not_found() : io_error(EIO);
    if (info->kind != file_kind::regular) return io_error(EPERM);
    return fs.remove(at, path);
}

// A write that takes nothing would take nothing again.
io_result<void> write_all(file_system& fs, int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const io_result<std::size_t> n = fs.write(fd, bytes);
        if (!n) return n.failure();
        if (*n == 0) return io_error(EIO);
        bytes.remove_prefix(*n);
    }
    return {};
}

enum class flush { now, later };

// The mode (unless it is known to be private already), every byte and (unless it is left for
// later) the flush of a file just opened for writing, then its close: the first of them that
// fails.
io_result<void> fill(file_system& fs, unique_file& f, std::string_view content,
                     flush when = flush::now, made_mode made = made_mode::unknown) {
    io_result<void> done = made == made_mode::private_already
                               ? io_result<void>{}
                               : fs.fchmod(f.get(), private_file_mode);
    if (done) done = write_all(fs, f.get(), content);
    if (done && when == flush::now) done = fs.fsync(f.get());
    const io_result<void> closed = f.reset();
    return done ? closed : done;
}

// Whether the file just made came out as private as it was asked to be.
io_result<void> learn_made_mode(file_system& fs, int fd, made_mode& made) {
    if (made != made_mode::unknown) return {};
    const auto info = fs.fstat(fd);
    if (!info) return info.failure();
    made = info->mode == private_file_mode ? made_mode::private_already : made_mode::narrowed;
    return {};
}

// A new file under the name, never an old one opened again: a temporary name left by a stop
// in create_exclusive is still a second name of the account file it made, and truncating it
// would overwrite that account.
[[nodiscard]] io_result<int> open_new(file_system& fs, const held_dir& at, std::string_view path) {
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL;
    io_result<int> fd = fs.open(at, path, flags, private_file_mode);
    if (errno_of(fd) == EEXIST && remove_own(fs, at, path))
        fd = fs.open(at, path, flags, private_file_mode);
    return fd;
}

// The temporary file written, flushed to the disk and closed; removed again on failure. The
// umask may have taken the owner's own bits, so the mode is set as well as asked for.
io_result<void> write_temp(file_system& fs, const held_dir& at, std::string_view temp,
                           std::string_view content) {
    unique_file f(fs, open_new(fs, at, temp));
    if (!f.valid()) return f.failure();
    const io_result<void> written = fill(fs, f, content);
    if (!written) (void)remove_own(fs, at, temp);
    return written;
}

// The name in dir, beneath the held directory.
std::string join(std::string_view dir, std::string_view name) {
    std::string path(dir);
    if (!path.empty()) path += '/';
    path += name;
    return path;
}

// The directory that holds a path beneath the held directory ("" for the held one).
std::string_view parent_below(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

}  // namespace

io_result<void> sync_directory(file_system& fs, const held_dir& at, std::string_view dir) {
    if (dir.empty()) return fs.fsync(at.fd);
    unique_file d(fs, fs.open(at, dir, O_RDONLY | O_DIRECTORY, 0));
    if (!d.valid()) return d.failure();
    const io_result<void> flushed = fs.fsync(d.get());
    const io_result<void> closed = d.reset();
    return flushed ? closed : flushed;
}

void read_buffer::reserve_more(std::size_t n) {
    if (capacity_ - size_ >= n) return;
    // Doubling, but never far past the largest file that is read whole.
    const std::size_t capacity = std::min(std::max(capacity_ * 2, size_ + n), max_file_size + n);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    std::copy_n(data_.get(), size_, grown.get());
    data_ = std::move(grown);
    capacity_ = capacity;
}

io_result<std::string_view> read_file_into(file_system& fs, const held_dir& at,
                                           std::string_view below, read_buffer& into) {
    unique_file f(fs, fs.open(at, below, O_RDONLY | O_NONBLOCK, 0));
    if (!f.valid()) return f.failure();
    return read_open_file(fs, f.get(), into);
}

io_result<bool> read_file_in_pieces(file_system& fs, const held_dir& at, std::string_view below,
                                    std::span<char> into,
                                    const std::function<bool(std::string_view)>& take) {
    unique_file f(fs, fs.open(at, below, O_RDONLY | O_NONBLOCK, 0));
    if (!f.valid()) return f.failure();
    const auto info = fs.fstat(f.get());
    if (!info) return info.failure();
    if (info->kind != file_kind::regular) return io_error(not_regular_error(info->kind));
    std::size_t total = 0;
    for (;;) {
        const io_result<std::size_t> n = fs.read(f.get(), into);
        if (!n) return n.failure();
        if (*n == 0) return true;
        total += *n;
        if (total > max_file_size) return io_error(EFBIG);
        if (!take(std::string_view(into.data(), *n))) return false;
        // As a whole read ends: a short read at the size the file said is its end.
        if (total == info->size && *n < into.size()) return true;
    }
}

io_result<std::string_view> read_open_file(file_system& fs, int fd, read_buffer& into) {
    constexpr std::size_t chunk = 16384;
    into.size_ = 0;
    // Checked before the first read: a FIFO would wait for a writer, a device could give
    // anything.
    const auto info = fs.fstat(fd);
    if (!info) return info.failure();
    if (info->kind != file_kind::regular) return io_error(not_regular_error(info->kind));
    into.file_ = *info;
    // Room for the whole file and a byte more, so that one read can take it all.
    const std::size_t known = std::min<unsigned long long>(info->size, max_file_size);
    into.reserve_more(std::max(chunk, known + 1));
    for (;;) {
        into.reserve_more(chunk);
        const std::size_t room =
            std::min(into.capacity_ - into.size_, max_file_size + 1 - into.size_);
        const io_result<std::size_t> n =
            fs.read(fd, std::span<char>(into.data_.get() + into.size_, room));
        if (!n) return n.failure();
        into.size_ += *n;
        if (into.size_ > max_file_size) return io_error(EFBIG);
        if (*n == 0) break;
        // A regular file reads short only at its end: when that end is where its size said,
        // a further read would only say so again.
        if (into.size_ == known && *n < room) break;
    }
    return into.view();
}

namespace {

// For reading and appending, or else for reading alone when writing is not allowed.
io_result<int> open_to_append(file_system& fs, const held_dir& at, std::string_view path,
                              bool& writable) {
    const io_result<int> fd = fs.open(at, path, O_RDWR | O_APPEND | O_NONBLOCK, 0);
    writable = fd.ok();
    return errno_of(fd) == EACCES ? fs.open(at, path, O_RDONLY | O_NONBLOCK, 0) : fd;
}

}  // namespace

appendable_file::appendable_file(file_system& fs, const held_dir& at, std::string_view below)
    : fs_(fs), file_(fs, open_to_append(fs, at, below, writable_)) {}

io_result<std::string_view> appendable_file::read(read_buffer& into) {
    if (!file_.valid()) return file_.failure();
    auto text = read_open_file(fs_, file_.get(), into);
    read_ = text.ok();
    if (text) {
        size_ = text->size();
        mode_ = into.file().mode;
    }
    return text;
}

append_result appendable_file::append(std::string_view bytes) {
    if (!read_ || !writable_ || size_ + bytes.size() > max_file_size)
        return append_result::unchanged;
    // An older desk's file readable to others becomes private as it is written, as a rewrite
    // would make it; the flush below makes the mode durable with the line.
    if ((mode_ & 077) != 0 && !fs_.fchmod(file_.get(), private_file_mode))
        return append_result::unchanged;
    if (write_all(fs_, file_.get(), bytes) && fs_.fsync(file_.get())) {
        // Durable once flushed, whatever the close says.
        (void)file_.reset();
        return append_result::appended;
    }
    const bool undone = fs_.ftruncate(file_.get(), size_) && fs_.fsync(file_.get());
    return undone ? append_result::unchanged : append_result::unsure;
}

io_result<std::string> read_file(file_system& fs, const held_dir& at, std::string_view below) {
    read_buffer buffer;
    const auto read = read_file_into(fs, at, below, buffer);
    if (!read) return read.failure();
    return std::string(*read);
}

bool has_one_name(file_system& fs, const held_dir& at, std::string_view dir,
                  const file_info& file) {
    if (file.links <= 1) return true;
    unsigned long long names = file.links;
    for (const std::string_view own : {temp_name, backup_name}) {
        const auto other = fs.stat(at, join(dir, own));
        if (other && other->device == file.device && other->inode == file.inode) --names;
    }
    return names <= 1;
}

namespace {

// A second name for the old file, to put it back with one rename if the new one cannot be
// made durable. A name left by a stop in the middle of an earlier write is replaced.
// Only a regular file is kept: whatever else holds the name is replaced by the rename, never
// written through, and there is nothing of it to put back: that is said as not found.
io_result<void> keep_previous(file_system& fs, const held_dir& at, const std::string& target,
                              const std::string& backup) {
    const auto info = fs.stat(at, target);
    if (!info) return info.failure().kind == io_error_kind::not_found ? not_found() : io_error(EIO);
    if (info->kind != file_kind::regular) return not_found();
    io_result<void> linked = fs.link(at, target, backup);
    if (errno_of(linked) == EEXIST && remove_own(fs, at, backup))
        linked = fs.link(at, target, backup);
    return linked;
}

}  // namespace

replace_result replace_file(file_system& fs, const held_dir& at, std::string_view dir,
                            std::string_view name, std::string_view content) {
    const std::string temp = join(dir, temp_name);
    const std::string backup = join(dir, backup_name);
    const std::string target = join(dir, name);
    const io_result<void> kept = keep_previous(fs, at, target, backup);
    if (!kept && kept.failure().kind != io_error_kind::not_found)
        return {write_outcome::unchanged, kept.failure()};
    const bool had_previous = kept.ok();
    const auto drop_backup = [&] {
        if (had_previous) (void)remove_own(fs, at, backup);
    };
    if (const io_result<void> written = write_temp(fs, at, temp, content); !written) {
        drop_backup();
        return {write_outcome::unchanged, written.failure()};
    }
    if (const io_result<void> moved = fs.rename(at, temp, target); !moved) {
        (void)remove_own(fs, at, temp);
        drop_backup();
        return {write_outcome::unchanged, moved.failure()};
    }
    const io_result<void> synced = sync_directory(fs, at, dir);
    if (synced) {
        drop_backup();
        return {write_outcome::written, {}};
    }
    // Whoever is told that the write failed must find the old content; when it cannot be put
    // back, the name holds the new content now, and either after a power loss.
    const io_result<void> undone =
        had_previous ? fs.rename(at, backup, target) : remove_own(fs, at, target);
    return {undone ? write_outcome::unchanged : write_outcome::unsure, synced.failure()};
}

create_result create_exclusive(file_system& fs, const held_dir& at, std::string_view dir,
                               std::string_view name, std::string_view content) {
    // Linking a finished temporary file gives the new name its whole content at once, and
    // refuses a name that exists.
    const std::string temp = join(dir, temp_name);
    if (!write_temp(fs, at, temp, content)) return create_result::failed;
    const io_result<void> linked = fs.link(at, temp, join(dir, name));
    (void)remove_own(fs, at, temp);
    if (errno_of(linked) == EEXIST) return create_result::exists;
    if (!linked) return create_result::failed;
    if (sync_directory(fs, at, dir)) return create_result::created;
    // Whoever is told that no account was made must not find one: the name is ours, just made.
    (void)fs.remove(at, join(dir, name));
    return create_result::failed;
}

io_result<void> write_new_file(file_system& fs, const held_dir& at, std::string_view below,
                               std::string_view content) {
    unique_file f(fs, fs.open(at, below, O_WRONLY | O_CREAT | O_EXCL, private_file_mode));
    if (!f.valid()) return f.failure();
    return fill(fs, f, content);
}

io_result<void> write_unflushed_file(file_system& fs, const held_dir& at, std::string_view below,
                                     std::string_view content, made_mode& made) {
    unique_file f(fs, fs.open(at, below, O_WRONLY | O_CREAT | O_EXCL, private_file_mode));
    if (!f.valid()) return f.failure();
    io_result<void> written = learn_made_mode(fs, f.get(), made);
    if (written) written = fill(fs, f, content, flush::later, made);
    if (!written) (void)fs.remove(at, below);
    return written;
}

io_result<void> make_directory(file_system& fs, const held_dir& at, std::string_view below) {
    const io_result<void> made = fs.mkdir(at, below);
    if (made) (void)sync_directory(fs, at, parent_below(below));
    return made;
}

io_result<bool> cfileexists(file_system& fs, const held_dir& at, std::string_view below) {
    unique_file f(fs, fs.open(at, below, O_RDONLY | O_NONBLOCK, 0));
    if (f.valid()) return true;
    if (f.failure().kind == io_error_kind::not_found) return false;
    return f.failure();
}

int not_regular_error(file_kind kind) {
    switch (kind) {
        case file_kind::symlink:
            return ELOOP;
        case file_kind::directory:
            return EISDIR;
        case file_kind::regular:
        case file_kind::other:
            break;
    }
    return ENXIO;
}

}  // namespace railway
