/*
 * Lists the working directory, pairing each name from the directory stream with its kind and size.
 */
#include "shell/working_directory.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string_view>

namespace railway {

namespace {

struct dir_closer {
    void operator()(DIR* dir) const { closedir(dir); }
};

directory_entry describe(DIR* dir, const char* name, unsigned char type) {
    directory_entry entry{name, type == DT_DIR, 0};
    struct stat info {};
    // Flags of 0 follow links, so a link to a directory counts as a directory. When the call
    // fails, as for a dangling link, the entry keeps the kind readdir gave and size 0.
    if (fstatat(dirfd(dir), name, &info, 0) == 0) {
        entry.is_directory = S_ISDIR(info.st_mode);
        entry.size = static_cast<long long>(info.st_size);
    }
    return entry;
}

}  // namespace

std::vector<directory_entry> read_working_directory() {
    std::vector<directory_entry> entries;
    const std::unique_ptr<DIR, dir_closer> dir(opendir("."));
    if (!dir) return entries;
    // Null means the end or a read error alike; either way the entries found so far are returned.
    while (const dirent* found = readdir(dir.get())) {
        const std::string_view name = found->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back(describe(dir.get(), found->d_name, found->d_type));
    }
    return entries;
}

}  // namespace railway
