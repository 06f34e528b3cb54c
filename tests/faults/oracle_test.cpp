// The oracle of the fault harnesses finds what it is there to find: a disk that breaks the
// store's rules, and a disk that has lost what the user was told was done.
#include "support/oracle.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "store/account_format.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"
#include "sweep_operations.hpp"

namespace railway::testing {
namespace {

// The desk the sweeps start from, as built: sound.
std::unique_ptr<prepared> sound_desk() {
    return prepare_for(sweep_operations().front());
}

std::string account_text(const prepared& p, const std::string& user) {
    return p.disk.dump(sweep_dir).at(user + ".txt");
}

TEST(oracle, finds_a_prepared_desk_sound) {
    const auto p = sound_desk();
    EXPECT_GT(p->told.bookings(), 100u);
    EXPECT_EQ(unsound(p->disk, sweep_dir, p->told), std::vector<std::string>{});
}

TEST(oracle, finds_a_broken_rule_or_a_lost_booking) {
    struct harm {
        const char* what;
        std::function<void(prepared&)> make;
    };
    const harm cases[] = {
        {"a seat held twice",
         [](prepared& p) {
             // erin555 given seat 1 of 12674's 1st AC, which alice1 holds.
             p.disk.put_file(sweep_dir + "/erin555.txt",
                             account_text(p, "erin555") + "\n1999999999 12674 2 9 1 1 c");
         }},
        {"a booking told booked, gone",
         [](prepared& p) { p.disk.put_file(sweep_dir + "/alice1.txt", "$argon2id$alice1"); }},
        {"an account told made, gone", [](prepared& p) { p.told.signed_up("nobody77"); }},
        {"a cancellation told done, still there",
         [](prepared& p) {
             const account a = parse_account(account_text(p, "alice1"));
             p.told.cancelled("alice1", a.bookings.front().PNR);
         }},
        {"a confirmed seat told, now another",
         [](prepared& p) {
             // alice1's seat 1 of 12684's 1st NON AC moved to seat 2.
             std::string text = account_text(p, "alice1");
             text.replace(text.find("12684 3 14 3 1 c"), 16, "12684 3 14 3 2 c");
             p.disk.put_file(sweep_dir + "/alice1.txt", text);
         }},
    };
    for (const harm& h : cases) {
        const auto p = sound_desk();
        h.make(*p);
        EXPECT_NE(unsound(p->disk, sweep_dir, p->told), std::vector<std::string>{}) << h.what;
    }
}

TEST(oracle, reads_a_real_directory_on_a_copy) {
    const temp_dir dir;
    const std::string root = dir.data_root();
    posix_file_system real;
    told_done told;
    {
        text_store plain(real, root);
        recording_store store(plain, told);
        ASSERT_EQ(store.open().outcome, open_outcome::first_run);
        ASSERT_EQ(store.create_account("alice1", token_of("alice1")), create_result::created);
        ASSERT_EQ(store.book(on("alice1", 3, compartment::ac2)).status, op_status::done);
        // The desk still runs and holds its lock: the oracle works beside it.
        EXPECT_EQ(unsound(std::filesystem::path(root), told), std::vector<std::string>{});
    }
    // A booking lost, and the train's file with it: the oracle's start repairs its copy only.
    std::filesystem::remove(root + "/alice1.txt");
    std::filesystem::remove(root + "/trains/t3.txt");
    const auto files_of = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root))
            if (e.is_regular_file()) files[e.path().string()] = read_text(e.path());
        return files;
    };
    const auto before = files_of();
    EXPECT_NE(unsound(std::filesystem::path(root), told), std::vector<std::string>{});
    EXPECT_EQ(files_of(), before) << "the oracle changed the directory it was given";
}

}  // namespace
}  // namespace railway::testing
