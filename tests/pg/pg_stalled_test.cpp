// A desk that stops (Ctrl-Z, a closed lid), is cut off from the network, or an export that
// stalls, keeps no other desk waiting: each booking beside it is answered within the bound.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <random>
#include <thread>

#include "store/pg/pg_store.hpp"
#include "store/pg/pg_transfer.hpp"
#include "support/pg_proxy.hpp"
#include "support/pg_scratch.hpp"
#include "support/temp_dir.hpp"

namespace railway::testing {
namespace {

using namespace std::chrono_literals;

// Well within the desk's lock bound: a booking beside a stopped desk waits for nothing.
constexpr auto answered_within = 3s;

booking_request request(std::string_view user) {
    return {user, station_id{2}, station_id{9}, train_id{0}, compartment::ac1};
}

// Books in the stalled compartment and says whether the answer came in time; the caller's
// release lets a booking held up by the old behaviour go on, so the test ends either way.
template <typename Release>
bool booked_in_time(pg_store& store, std::string_view user, Release&& release) {
    auto b = std::async(std::launch::async, [&] { return store.book(request(user)); });
    const bool in_time = b.wait_for(answered_within) == std::future_status::ready;
    if (!in_time) release();
    EXPECT_EQ(b.get().status, op_status::done);
    return in_time;
}

// The child books and gives back in one compartment until it is killed.
[[noreturn]] void book_forever(const std::string& conninfo) {
    pg_store store(conninfo);
    if (store.open().outcome == open_outcome::refused) ::_exit(2);
    for (;;) {
        const booking_result b = store.book(request("stopped1"));
        if (b.status == op_status::done) (void)store.cancel("stopped1", b.p);
    }
}

class pg_stalled_test : public pg_store_fixture {
  protected:
    void SetUp() override {
        pg_store_fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(store->create_account("stopped1", "$tok"), create_result::created);
        ASSERT_EQ(store->create_account("waiting1", "$tok"), create_result::created);
    }
};

TEST_F(pg_stalled_test, a_stopped_desk_keeps_no_other_waiting) {
    const pid_t child = ::fork();
    if (child == 0) book_forever(db->conninfo());
    std::mt19937 random(7);
    int late = 0;
    for (int round = 0; round < 12; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 40));
        ::kill(child, SIGSTOP);
        late += !booked_in_time(*store, "waiting1", [&] { ::kill(child, SIGCONT); });
        ::kill(child, SIGCONT);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(late, 0) << "bookings held up by the stopped desk, of 12";
}

TEST_F(pg_stalled_test, a_desk_cut_off_from_the_network_keeps_no_other_waiting) {
    const auto proxy = proxy_to_test_server();
    pg_store cut_off(db->conninfo() + proxy->via(), {2000, 4000, 4000, 2000});
    ASSERT_NE(cut_off.open().outcome, open_outcome::refused);
    std::atomic<bool> stop{false};
    std::vector<booking_result> told;
    std::thread desk([&] {
        while (!stop) told.push_back(cut_off.book(request("stopped1")));
    });
    std::this_thread::sleep_for(50ms);
    // The cable pulled in the middle of whatever the desk was doing.
    proxy->stall();
    const bool in_time = booked_in_time(*store, "waiting1", [&] { proxy->refuse_new(true); });
    stop = true;
    desk.join();
    EXPECT_TRUE(in_time) << "a booking waited for the desk that was cut off";
    // What the desk that was cut off said is what the database holds.
    const auto held = store->bookings_of("stopped1");
    ASSERT_TRUE(held.ok());
    std::size_t done = 0;
    for (const booking_result& r : told) done += r.status == op_status::done;
    EXPECT_EQ(held->size(), done);
}

TEST_F(pg_stalled_test, a_stalled_export_keeps_no_desk_from_starting_or_booking) {
    temp_dir work;
    posix_file_system files;
    bool in_time = false;
    bool asked = false;
    const auto progress = [&](int, int) {
        if (asked) return;
        asked = true;
        // The export stands still here, as a stopped one would, while a desk starts and books.
        auto started = std::async(std::launch::async, [&] {
            pg_store desk(db->conninfo());
            return desk.open().outcome != open_outcome::refused &&
                   desk.book(request("waiting1")).status == op_status::done;
        });
        in_time = started.wait_for(answered_within) == std::future_status::ready && started.get();
    };
    const auto out = pg::export_directory(db->conninfo(), files, work.str() + "/out", progress);
    EXPECT_TRUE(out.ok) << out.summary;
    EXPECT_TRUE(asked);
    EXPECT_TRUE(in_time) << "a desk waited for the export";
}

}  // namespace
}  // namespace railway::testing
