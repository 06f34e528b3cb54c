#pragma once
// The file-system calls of one process, which stop_after() kills at a chosen call that
// changes the disk, as a kill -9 would: that call does its work, and the process does nothing
// more. Stands on any file system; over the one in memory, a power loss can follow.
#include "support/forwarding_file_system.hpp"

namespace railway::testing {

// Thrown when the stop strikes. Deliberately not a std::exception: no handler of the code
// under test may take it for an error it can deal with.
struct killed {};

class stopping_file_system final : public forwarding_file_system {
  public:
    using forwarding_file_system::forwarding_file_system;

    // The mutating calls are write, ftruncate, fsync, rename, link, remove, mkdir and an open with
    // O_CREAT or O_TRUNC, whether they succeed or not. The n-th of them from now does its
    // work and then throws killed; n = 0 never stops. After the stop every call fails with
    // -EIO and changes nothing: the process is gone, only its unwinding is left.
    void stop_after(long n);
    [[nodiscard]] long mutating_calls() const { return calls_; }
    [[nodiscard]] bool stopped() const { return stopped_; }

  protected:
    long around(const fs_event& e, pending_call call) override;

  private:
    long calls_ = 0;
    long stop_at_ = 0;
    bool stopped_ = false;
};

}  // namespace railway::testing
