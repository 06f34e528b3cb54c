#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/desk_fixture.hpp"

namespace railway::testing {
namespace {

namespace fs = std::filesystem;

// A consistent directory: train 12676 (t1) with two confirmed 2nd AC seats and two passengers
// waiting, the counter past every PNR.
class recovery : public desk_fixture {
  protected:
    recovery() {
        add_account("alice1");
        add_account("bobby22");
        add_booking("alice1", {1000000000, 12676, 2, {2, 3}, 'c', 1});
        add_booking("bobby22", {1000000001, 12676, 2, {2, 3}, 'c', 2});
        add_booking("bobby22", {1000000002, 12676, 2, {2, 3}, 'w', 0});
        add_booking("alice1", {1000000003, 12676, 1, {2, 3}, 'w', 0});
        store->state.cPNR = 1000000004;
        store->state.trains[1] = {0, 2, 0, 0, {{"bobby22", 1000000002}, {"alice1", 1000000003}}};
        EXPECT_TRUE(store->save_all());
    }

    const std::string good_t1 = "0 2 0 0 2\nbobby22 1000000002\nalice1 1000000003\n";
    std::string t1() const { return data_dir() + "/trains/t1.txt"; }
};

struct damage {
    const char* name;
    std::function<void(const recovery&, const std::string& dir)> apply;
    const char* note;
};

TEST_F(recovery, damaged_or_missing_state_is_rebuilt_from_the_accounts) {
    const damage table[] = {
        {"negative_count", [](auto&, auto& d) { write_text(d + "/trains/t1.txt", "0 -2 0 0 2\n"); },
         "train 12676"},
        {"huge_count",
         [](auto&, auto& d) { write_text(d + "/trains/t1.txt", "0 99999999999 0 0 0\n"); },
         "train 12676"},
        {"fewer_entries_than_nw",
         [](auto&, auto& d) {
             write_text(d + "/trains/t1.txt", "0 2 0 0 2\nbobby22 1000000002\n");
         },
         "train 12676"},
        {"long_name",
         [](auto&, auto& d) {
             write_text(d + "/trains/t1.txt",
                        "0 2 0 0 2\n" + std::string(300, 'b') + " 1000000002\nalice1 1000000003\n");
         },
         "train 12676"},
        {"binary",
         [](auto&, auto& d) {
             write_text(d + "/trains/t1.txt", std::string("\0\xff\x13garbage", 10));
         },
         "train 12676"},
        {"entry_without_its_booking",
         [](auto&, auto& d) {
             write_text(d + "/trains/t1.txt",
                        "0 2 0 0 3\nbobby22 1000000002\nalice1 1000000003\nalice1 1000000009\n");
         },
         "train 12676"},
        {"booking_without_its_entry",
         [](auto&, auto& d) { write_text(d + "/trains/t1.txt", "0 2 0 0 1\nalice1 1000000003\n"); },
         "train 12676"},
        {"counter_behind",
         [](auto&, auto& d) {
             write_text(d + "/trains/t1.txt", "0 1 0 0 2\nbobby22 1000000002\nalice1 1000000003\n");
         },
         "train 12676"},
        {"missing_state_file", [](auto&, auto& d) { fs::remove(d + "/trains/t1.txt"); },
         "train 12676"},
        {"missing_trains_folder", [](auto&, auto& d) { fs::remove_all(d + "/trains"); },
         "trains folder"},
        {"missing_pnr_file", [](auto&, auto& d) { fs::remove(d + "/trains/PNRdata.txt"); },
         "PNR counter"},
        {"pnr_behind", [](auto&, auto& d) { write_text(d + "/trains/PNRdata.txt", "1000000002"); },
         "PNR counter"},
        {"pnr_garbage", [](auto&, auto& d) { write_text(d + "/trains/PNRdata.txt", "12x"); },
         "PNR counter"},
    };
    const auto healthy = [&] {
        EXPECT_EQ(read_text(t1()), good_t1);
        EXPECT_EQ(pnr_text(), "1000000004");
        EXPECT_EQ(store->state.trains[1].nw(), 2);
        EXPECT_EQ(store->state.cPNR, 1000000004);
    };
    for (const damage& c : table) {
        c.apply(*this, data_dir());
        const open_report report = restart();
        bool said = false;
        for (const std::string& note : report.notes)
            said = said || note.find(c.note) != std::string::npos;
        EXPECT_TRUE(said) << c.name;
        healthy();
        EXPECT_TRUE(restart().notes.empty()) << c.name << ": repaired once, then left alone";
        for (int i = 0; i < train_count; ++i) {
            if (i == 1) continue;
            EXPECT_EQ(train_text(i), "0 0 0 0 0\n") << c.name;
        }
    }
}

TEST_F(recovery, damaged_account_files_give_what_can_be_read) {
    // A truncated record, then a record with a field that is not a number; the readable
    // bookings still count, and the garbage is kept for whoever looks at it.
    write_text(data_dir() + "/carol333.txt",
               "$tok\n1000000010 12676 2 3 3 1 c\n1000000011 12676 x 3 3 2 c");
    write_text(data_dir() + "/dave4444.txt", "$tok\n1000000012 12676 2 3 3 2 c\n1000000013 126");
    write_text(data_dir() + "/erin5555.txt", "$tok\n1000000014 12676 2 3 3 3 c\n\n");
    write_text(data_dir() + "/not_a_user.txt", "$tok\n1000000099 12676 2 3 3 4 c");
    (void)restart();
    EXPECT_EQ(store->state.trains[1].nnac1, 3);
    EXPECT_EQ(store->state.cPNR, 1000000015) << "above every PNR that was read";
    EXPECT_EQ(store->read_account("dave4444")->unreadable, "\n1000000013 126");
}

TEST_F(recovery, a_seat_held_twice_is_reported) {
    add_booking("alice1", {1000000004, 12676, 2, {2, 3}, 'c', 2});
    const open_report report = restart();
    ASSERT_FALSE(report.notes.empty());
    EXPECT_NE(report.notes.back().find("12676 2 2"), std::string::npos) << report.notes.back();
    EXPECT_EQ(store->state.trains[1].noac2, 3);
}

}  // namespace
}  // namespace railway::testing
