// Exit writes the state files that differ from what the store holds, and only those: the train
// files of the trains the run changed and the counter when PNRs were issued; what a start
// found as Exit writes it leaves nothing to do; a write that failed, at any time, is made
// again at Exit.
#include <gtest/gtest.h>

#include <functional>

#include "support/desk_fixture.hpp"
#include "support/listed_booking.hpp"
#include "support/stored_booking.hpp"

namespace railway::testing {
namespace {

// Train 12676 (t1) with its 2nd AC full and two passengers waiting for it; alice1 also holds
// seat 1 of 1st AC on train 12674 (t0).
class exit_writes : public desk_fixture {
  public:
    // For the steps of the table below.
    using desk_fixture::data_dir;
    using desk_fixture::restart;
    using desk_fixture::store;
    using desk_fixture::train_text;

    [[nodiscard]] booking_result book(std::string_view user, int train, compartment c) {
        const railway::train& t = trains[static_cast<std::size_t>(train)];
        return store->book(
            {user, station_id{t.frto[0]}, station_id{t.frto[1]}, train_id{train}, c});
    }

  protected:
    exit_writes() {
        add_account("alice1");
        add_account("bobby22");
        add_booking("alice1", stored_booking(1000000000, 12674, 1, {2, 9}, 'c', 1));
        add_booking("bobby22", stored_booking(1000000001, 12676, 2, {2, 3}, 'w', 0));
        add_booking("alice1", stored_booking(1000000002, 12676, 2, {2, 3}, 'w', 0));
        fill("alice1", 1, 2, compartment_seats);
        EXPECT_EQ(restart().notes, std::vector<std::string>{});
    }

    // Records the calls from here on, failing none.
    void watch_calls() {
        fs.heal();
        fs.record();
    }
    // The calls since watch_calls() that change or open anything. The operation lock, taken
    // and given back, changes nothing on the disk.
    [[nodiscard]] std::vector<fs_record> changing_calls() const {
        std::vector<fs_record> changing;
        for (const fs_record& r : fs.journal())
            if (r.call != fs_call::read && r.call != fs_call::close && r.call != fs_call::stat &&
                r.call != fs_call::fstat && r.call != fs_call::lock)
                changing.push_back(r);
        return changing;
    }
    // The files the renames since watch_calls() wrote, below the data directory.
    [[nodiscard]] std::vector<std::string> renamed_onto() const {
        std::vector<std::string> files;
        for (const fs_record& r : fs.journal())
            if (r.call == fs_call::rename) files.push_back(r.path.substr(data_dir().size() + 1));
        return files;
    }

    // The directory as the next start finds it: nothing to repair, every rule kept.
    void expect_whole() {
        EXPECT_EQ(restart().notes, std::vector<std::string>{});
        EXPECT_EQ(store->check_invariants(), std::vector<std::string>{});
    }
};

struct run_case {
    const char* name;
    std::function<void(exit_writes&)> before_exit;
    // What Exit then writes, in its order.
    std::vector<std::string> written;
};

void PrintTo(const run_case& c, std::ostream* os) {
    *os << c.name;
}

class exit_after : public exit_writes, public ::testing::WithParamInterface<run_case> {};

TEST_P(exit_after, exit_writes_what_the_run_changed_and_nothing_else) {
    GetParam().before_exit(*this);
    watch_calls();
    EXPECT_TRUE(store->save_at_exit());
    EXPECT_EQ(renamed_onto(), GetParam().written);
    watch_calls();
    EXPECT_TRUE(store->save_at_exit());
    EXPECT_EQ(changing_calls(), std::vector<fs_record>{}) << "a second Exit finds nothing to do";
    expect_whole();
}

INSTANTIATE_TEST_SUITE_P(
    operations, exit_after,
    ::testing::Values(
        run_case{"a_start_alone", [](exit_writes&) {}, {}},
        run_case{"a_confirmed_booking",
                 [](exit_writes& t) {
                     EXPECT_EQ(t.book("bobby22", 5, compartment::nonac1).status, op_status::done);
                 },
                 {"trains/PNRdata.txt", "trains/t5.txt"}},
        run_case{"a_booking_onto_the_waiting_list",
                 [](exit_writes& t) {
                     EXPECT_EQ(t.book("bobby22", 1, compartment::ac2).status, op_status::done);
                 },
                 {"trains/PNRdata.txt", "trains/t1.txt"}},
        run_case{
            "a_cancellation_that_promotes",
            [](exit_writes& t) {
                EXPECT_EQ(t.store->cancel("alice1", listed(*t.store, "alice1", 1000000003)).status,
                          op_status::done);
                EXPECT_EQ(t.train_text(1), "0 60 0 0 2\nbobby22 1000000001\nalice1 1000000002\n")
                    << "the train's file follows at Exit";
            },
            {"trains/t1.txt"}},
        run_case{"a_start_that_repaired_a_train_file",
                 [](exit_writes& t) {
                     write_text(t.data_dir() + "/trains/t1.txt", "0 59 0 0 0\n");
                     EXPECT_EQ(t.restart().notes,
                               std::vector<std::string>{
                                   "Repaired train 12676 (t1.txt) from the account files."});
                 },
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A booking first hands a seat owed to a waiting passenger over; when the booking itself then
// fails, the train's file still has to follow that promotion.
TEST_F(exit_writes, a_promotion_made_by_a_booking_that_then_failed_is_written_at_exit) {
    fs.fail_once(fs_call::rename, ends_with("bobby22.txt"));
    ASSERT_EQ(store->cancel("alice1", listed(*store, "alice1", 1000000003)).status,
              op_status::done_promotion_pending);
    // The promotion (bobby22's account) goes through; the booking's counter does not.
    fs.heal();
    fs.fail_once(fs_call::rename, ends_with("PNRdata.txt"));
    EXPECT_EQ(book("alice1", 1, compartment::ac2).status, op_status::failed);
    EXPECT_EQ(train_text(1), "0 60 0 0 2\nbobby22 1000000001\nalice1 1000000002\n");
    watch_calls();
    EXPECT_TRUE(store->save_at_exit());
    EXPECT_EQ(renamed_onto(), std::vector<std::string>{"trains/t1.txt"})
        << "the train; the counter issued nothing";
    EXPECT_EQ(train_text(1), "0 60 0 0 1\nalice1 1000000002\n");
    EXPECT_EQ(pnr_text(), "1000000063");
    expect_whole();
}

TEST_F(exit_writes, a_repair_that_could_not_be_written_at_the_start_is_written_at_exit) {
    write_text(data_dir() + "/trains/t0.txt", "0 0 0 0 0\n");
    fs.fail_once(fs_call::rename, ends_with("trains/t0.txt"));
    EXPECT_EQ(restart().notes,
              std::vector<std::string>{"Could not write the repaired train 12674 (t0.txt)."});
    watch_calls();
    EXPECT_TRUE(store->save_at_exit());
    EXPECT_EQ(renamed_onto(), std::vector<std::string>{"trains/t0.txt"});
    EXPECT_EQ(train_text(0), "1 0 0 0 0\n");
    expect_whole();
}

TEST_F(exit_writes, a_write_that_failed_at_exit_is_tried_again_at_the_next_exit) {
    write_text(data_dir() + "/trains/t0.txt", "0 0 0 0 0\n");
    fs.fail(fs_call::rename, ends_with("trains/t0.txt"));
    (void)restart();
    EXPECT_FALSE(store->save_at_exit());
    EXPECT_EQ(train_text(0), "0 0 0 0 0\n");
    watch_calls();
    EXPECT_TRUE(store->save_at_exit());
    EXPECT_EQ(renamed_onto(), std::vector<std::string>{"trains/t0.txt"});
    EXPECT_EQ(train_text(0), "1 0 0 0 0\n");
    expect_whole();
}

// A file that says the same in other white space needs no repair, and Exit gives it the
// bytes Exit always writes; files already in those bytes are left alone.
TEST_F(exit_writes, files_that_agree_in_other_white_space_are_rewritten_at_exit) {
    write_text(data_dir() + "/trains/t1.txt",
               "0\t60 0 0 2\r\nbobby22 1000000001\r\nalice1   1000000002\r\n");
    write_text(data_dir() + "/trains/PNRdata.txt", "1000000063\n");
    EXPECT_EQ(restart().notes, std::vector<std::string>{});
    watch_calls();
    EXPECT_TRUE(store->save_at_exit());
    EXPECT_EQ(renamed_onto(), (std::vector<std::string>{"trains/PNRdata.txt", "trains/t1.txt"}));
    EXPECT_EQ(train_text(1), "0 60 0 0 2\nbobby22 1000000001\nalice1 1000000002\n");
    EXPECT_EQ(pnr_text(), "1000000063");
    expect_whole();
}

}  // namespace
}  // namespace railway::testing
