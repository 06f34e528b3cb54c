// The check beside a running desk: it reads the files only between two of the desk's
// operations, holds them only to what holds there, and waits for an operation a bounded time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "store/text_store.hpp"
#include "support/faulty_file_system.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

// Stops its process, as kill -STOP would, before the next call that names the path.
class pausing_file_system final : public forwarding_file_system {
  public:
    using forwarding_file_system::forwarding_file_system;
    void stop_before(std::string path) { path_ = std::move(path); }

  protected:
    long around(const fs_event& e, pending_call call) override {
        if (!path_.empty() && e.path == path_) {
            path_.clear();
            ::raise(SIGSTOP);
        }
        return call();
    }

  private:
    std::string path_;
};

const booking_request on_t5{"carol333", station_id{3}, station_id{29}, train_id{5},
                            compartment::nonac1};

class check_beside_desk : public ::testing::Test {
  protected:
    check_beside_desk() {
        text_store s(disk, root);
        EXPECT_EQ(s.open().outcome, open_outcome::first_run);
        EXPECT_EQ(s.create_account("carol333", "$tok"), create_result::created);
    }
    ~check_beside_desk() override {
        if (desk_ > 0) {
            ::kill(desk_, SIGKILL);
            (void)::waitpid(desk_, nullptr, 0);
        }
    }

    // A desk in a process of its own, on the file system that run is given; stopped, by the
    // file system or by itself, before it goes on.
    void start_desk(const std::function<int(file_system&)>& run) {
        desk_ = ::fork();
        ASSERT_GE(desk_, 0);
        if (desk_ == 0) ::_exit(run(disk));
        int status = 0;
        ASSERT_EQ(::waitpid(desk_, &status, WUNTRACED), desk_);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the desk ended first: " << status;
    }
    // Continued to its end; its exit status.
    int finish_desk() {
        ::kill(desk_, SIGCONT);
        int status = 0;
        (void)::waitpid(desk_, &status, 0);
        desk_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    [[nodiscard]] std::vector<std::string> check() {
        posix_file_system fs;
        text_store checker(fs, root);
        return checker.check_invariants();
    }

    temp_dir dir;
    std::string root = dir.str() + "/railway dbs";
    posix_file_system disk;
    pid_t desk_ = -1;
};

// Stopped in its Exit, after the booking's account line and the counter and before the train
// file: the files disagree, and the check must not read them so.
TEST_F(check_beside_desk, a_desk_stopped_between_its_writes_is_waited_for_and_never_misread) {
    start_desk([&](file_system& real) {
        pausing_file_system paused(real);
        text_store desk(paused, root);
        if (desk.open().outcome != open_outcome::later_run) return 10;
        paused.stop_before(root + "/trains/t5.txt");
        if (desk.book(on_t5).status != op_status::done) return 11;
        return desk.save_at_exit() ? 0 : 12;
    });
    ASSERT_TRUE(read_text(root + "/carol333.txt").ends_with(" 12684 3 29 3 1 c"));
    ASSERT_EQ(read_text(root + "/trains/t5.txt"), "0 0 0 0 0\n") << "stopped before it";
    EXPECT_EQ(check(), std::vector<std::string>{
                           "The desk on \"" + root +
                           "\" was in the middle of an operation for 2 seconds; nothing was "
                           "checked. Try again."});
    EXPECT_EQ(finish_desk(), 0);
    EXPECT_EQ(check(), std::vector<std::string>{});
}

// The train files are written at Exit: between two operations they lag the record, which is
// all the check may hold them to while the desk runs. Without a desk (here one stopped without
// Exit) they are compared.
TEST_F(check_beside_desk, between_two_operations_only_what_holds_there_is_checked) {
    start_desk([&](file_system& real) {
        text_store desk(real, root);
        if (desk.open().outcome != open_outcome::later_run) return 10;
        if (desk.book(on_t5).status != op_status::done) return 11;
        ::raise(SIGSTOP);
        return 0;
    });
    ASSERT_EQ(read_text(root + "/trains/t5.txt"), "0 0 0 0 0\n");
    EXPECT_EQ(check(), std::vector<std::string>{});
    EXPECT_EQ(finish_desk(), 0);
    EXPECT_EQ(check(), std::vector<std::string>{"Train 12684 (t5.txt): compartment 3 counts 0 "
                                                "seats, the bookings 1."});
}

// What the record itself keeps is checked beside the desk too.
TEST_F(check_beside_desk, a_seat_held_twice_is_found_beside_a_running_desk) {
    start_desk([&](file_system& real) {
        text_store desk(real, root);
        if (desk.open().outcome != open_outcome::later_run) return 10;
        ::raise(SIGSTOP);
        return 0;
    });
    write_text(root + "/carol333.txt",
               read_text(root + "/carol333.txt") +
                   "\n1000000000 12684 3 29 3 1 c\n1000000001 12684 3 29 3 1 c");
    EXPECT_EQ(check(), (std::vector<std::string>{
                           "Two confirmed bookings hold train, compartment and seat 12684 3 1.",
                           "PNR 1000000001 is not below the counter 1000000000."}));
    EXPECT_EQ(finish_desk(), 0);
}

}  // namespace
}  // namespace railway::testing
