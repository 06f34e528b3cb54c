/*
 * Decides from a directory's owner and mode bits whether the desk may use it, and words the
 * refusal. The refusal repeats only the owner test, so it is meant for a directory that
 * trusted_dir has already turned down.
 */
#include "store/dir_trust.hpp"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdio>

namespace railway {

namespace {

// Octal, the write bits of group and others: 0755 & 022 is 0 and passes, 0775 & 022 is 020 and
// does not.
constexpr unsigned written_by_others = 022;

// The login name, or the number when there is none.
std::string user_name_of(unsigned uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 4096> buffer{};
    // A user id with no entry also returns 0, leaving found null, so both are tested. The name
    // points into buffer and is copied out on return.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return "uid " + std::to_string(uid);
}

std::string octal(unsigned mode) {
    std::array<char, 8> text{};
    // The mask leaves at most four octal digits, which fit the eight bytes with their terminator.
    std::snprintf(text.data(), text.size(), "%04o", mode & 07777);
    return text.data();
}

}  // namespace

bool trusted_dir(const file_info& dir) {
    return dir.owner == ::geteuid() && (dir.mode & written_by_others) == 0;
}

std::string untrusted_dir_line(const std::string& path, const file_info& dir) {
    const std::string quoted = '"' + path + '"';
    const std::string owner = user_name_of(dir.owner);
    if (dir.owner != ::geteuid())
        return quoted + " belongs to " + owner + ", not to " + user_name_of(::geteuid()) +
               ", who runs this desk; nothing was changed. Run the desk as " + owner +
               ", or share one railway between users on a database (--database).";
    return quoted + " can be written by users other than " + owner + " (mode " + octal(dir.mode) +
           "); nothing was changed. Take their rights away (chmod go-w " + quoted +
           ") and start again.";
}

}  // namespace railway
