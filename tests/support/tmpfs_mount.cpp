/*
 * Mounts a tmpfs for the life of the object. A failed mount does not throw but leaves its reason
 * in refusal_; the other methods take an empty refusal_ to mean mounted.
 */
#include "support/tmpfs_mount.hpp"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace railway::testing {

tmpfs_mount::tmpfs_mount(std::string at, const std::string& options) : at_(std::move(at)) {
    if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0) return;
    // Saved first, because building the message may change errno.
    const int error = errno;
    refusal_ = ::geteuid() != 0 ? "needs root to mount a tmpfs (running as uid " +
                                      std::to_string(::geteuid()) + ")"
                                : "cannot mount a tmpfs here: " + std::string(std::strerror(error));
}

tmpfs_mount::~tmpfs_mount() {
    if (refusal_.empty()) ::umount(at_.c_str());
}

bool tmpfs_mount::remount_read_only() {
    return refusal_.empty() &&
           ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace railway::testing
