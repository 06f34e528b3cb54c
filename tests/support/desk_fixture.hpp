#pragma once
// A desk on a scripted console over a data directory of its own, for screen tests.
#include <gtest/gtest.h>

#include <string>

#include "desk.hpp"
#include "store/file_system.hpp"
#include "store/passenger.hpp"
#include "store/text_store.hpp"
#include "support/faulty_file_system.hpp"
#include "support/scripted_console.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {

class desk_fixture : public ::testing::Test {
  protected:
    desk_fixture();

    // Opens the data directory again, as a new start of the desk would.
    open_report restart();
    // An account made as sign-up makes it, with the given password.
    void add_account(const std::string& user, const std::string& password = "password1");
    // A booking line appended to an account file as the booking screen writes it. The train
    // files and the counter follow at the next restart.
    void add_booking(const std::string& user, const passenger& p);
    // n confirmed bookings of the user in one compartment, seats from first on, with the next
    // PNRs; then a restart, so that the directory agrees with them.
    void fill(const std::string& user, int train, int cmpt, int n, int first = 1);
    // The same without the restart, and the account made when it is not there.
    void add_seats(const std::string& user, int train, int cmpt, int n, int first = 1);
    // The next PNR that add_booking's callers may use, past all the fixture has given.
    long long next_pnr = first_pnr;

    [[nodiscard]] std::string data_dir() const { return dir.data_root(); }
    [[nodiscard]] std::string account_text(const std::string& user) const;
    [[nodiscard]] std::string train_text(int index) const;
    [[nodiscard]] std::string pnr_text() const;

    temp_dir dir;
    posix_file_system disk;
    faulty_file_system fs{disk};
    std::unique_ptr<text_store> store;
    scripted_console con;
    std::unique_ptr<desk> d;
    open_report opened;
};

}  // namespace railway::testing
