#pragma once
// Whole-file reads and durable writes on a file_system, of paths beneath a held directory (a
// directory named "" is the held directory itself). A write either reaches the disk whole or
// leaves the old file as it was; the callers learn which.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "store/create_result.hpp"
#include "store/file_system.hpp"
#include "store/io_result.hpp"

namespace railway {

// Larger files are not ours and are treated as unreadable.
inline constexpr std::size_t max_file_size = 64u << 20;

// Every file the desk writes is its owner's alone, whatever the umask.
inline constexpr unsigned private_file_mode = 0600;

// The whole file; not_found only when the name is not there, io_error (with the errno) when it
// is there and cannot be read, EFBIG past max_file_size. Anything but a regular file is not
// read at all: a link is ELOOP, a directory EISDIR, a FIFO, socket or device ENXIO.
[[nodiscard]] io_result<std::string> read_file(file_system& fs, const held_dir& at,
                                               std::string_view below);
// Bytes of whole-file reads, kept from one file to the next so that reading many files
// allocates a few times only; unlike a string, growing it does not clear what is overwritten.
class read_buffer {
  public:
    [[nodiscard]] std::string_view view() const { return {data_.get(), size_}; }
    // The file last read into it, as it was opened.
    [[nodiscard]] const file_info& file() const { return file_; }

  private:
    friend io_result<std::string_view> read_open_file(file_system&, int, read_buffer&);
    // Room for at least n more bytes after the size.
    void reserve_more(std::size_t n);

    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    file_info file_;
};

// The same into a buffer the caller keeps: the file's bytes, valid until the next read into
// that buffer.
[[nodiscard]] io_result<std::string_view> read_file_into(file_system& fs, const held_dir& at,
                                                         std::string_view below, read_buffer& into);
// The file's bytes in turn, in pieces of at most into.size() bytes, each given to take until it
// says false, with the refusals of read_file_into: true when take was given the whole file and
// took every piece of it.
[[nodiscard]] io_result<bool> read_file_in_pieces(
    file_system& fs, const held_dir& at, std::string_view below, std::span<char> into,
    const std::function<bool(std::string_view)>& take);
// The same of a file the caller has opened, read from where it stands.
[[nodiscard]] io_result<std::string_view> read_open_file(file_system& fs, int fd,
                                                         read_buffer& into);

enum class append_result {
    appended,
    // Nothing of it stayed: the file is as it was read.
    unchanged,
    // It could be neither made durable nor taken back: the bytes may be in the file or not.
    unsure,
};

// A file read whole and then, when its content allows, added to at its end, on one open
// descriptor, so that what is added follows exactly what was read. A file that may not be
// written (its owner's write bit taken away, say) is still read, and cannot be added to.
class appendable_file {
  public:
    appendable_file(file_system& fs, const held_dir& at, std::string_view below);

    // As read_file_into.
    [[nodiscard]] io_result<std::string_view> read(read_buffer& into);
    [[nodiscard]] bool writable() const { return writable_; }
    // The bytes after what was read, made durable, and the file made its owner's alone. A file
    // that would pass max_file_size is left alone; a write or flush that fails is taken back,
    // cutting the file to what was read.
    [[nodiscard]] append_result append(std::string_view bytes);

  private:
    file_system& fs_;
    // Set while the file is opened, before file_.
    bool writable_ = false;
    unique_file file_;
    // What read() found, and that it found it.
    std::size_t size_ = 0;
    unsigned mode_ = 0;
    bool read_ = false;
};

// What a replacement left under the name.
enum class [[nodiscard]] write_outcome{
    // The new content, durably.
    written,
    // The old content: the write failed and nothing changed.
    unchanged,
    // The write failed after the rename and so did its undo: the name may hold either.
    unsure,
};

// Whether a file in dir has no other name than its own, leaving aside the desk's temporary
// names in dir that a stop in the middle of a write leaves behind. A second name for an
// account file would give its bookings twice.
[[nodiscard]] bool has_one_name(file_system& fs, const held_dir& at, std::string_view dir,
                                const file_info& file);

// What a replacement left, and when it was not written the failure of the step that failed.
// Stands for its outcome wherever one is asked for.
struct [[nodiscard]] replace_result {
    write_outcome outcome = write_outcome::written;
    io_failure why{};
    operator write_outcome() const { return outcome; }
};

// Writes dir/temp.txt (0600), makes it durable, renames it over dir/name in one step and makes
// the rename durable. When a step fails the old content is put back under the name.
[[nodiscard]] replace_result replace_file(file_system& fs, const held_dir& at, std::string_view dir,
                                          std::string_view name, std::string_view content);

// Creates dir/name with the content only if no such file exists; never empties one that does.
[[nodiscard]] create_result create_exclusive(file_system& fs, const held_dir& at,
                                             std::string_view dir, std::string_view name,
                                             std::string_view content);

// A file that did not exist, with its content flushed; its name becomes durable only with a
// flush of the directory, left to the caller. The failure is that of the first step that
// failed.
[[nodiscard]] io_result<void> write_new_file(file_system& fs, const held_dir& at,
                                             std::string_view below, std::string_view content);

// What the files made in one directory come out as: looked at in the first one, then known, as
// whatever narrows them (the umask, the directory's default ACL) is the same for every later one.
enum class made_mode { unknown, private_already, narrowed };

// The same, not flushed: for many files in one directory that one flush makes durable together
// (file_system::sync_all). The mode is set only while made says the files may come out other
// than private. A file made but not written whole is removed again.
[[nodiscard]] io_result<void> write_unflushed_file(file_system& fs, const held_dir& at,
                                                   std::string_view below, std::string_view content,
                                                   made_mode& made);

// fsync of the directory itself: what makes the names in it durable.
[[nodiscard]] io_result<void> sync_directory(file_system& fs, const held_dir& at,
                                             std::string_view dir);

// mkdir, and on success the parent flushed so that the new directory survives a power loss.
// Gives mkdir's result.
[[nodiscard]] io_result<void> make_directory(file_system& fs, const held_dir& at,
                                             std::string_view below);

// Does the file open for reading? An error other than its absence is no answer.
[[nodiscard]] io_result<bool> cfileexists(file_system& fs, const held_dir& at,
                                          std::string_view below);

// The errno read_file gives for a name that holds something other than a regular file.
[[nodiscard]] int not_regular_error(file_kind kind);

}  // namespace railway
