#pragma once
// A desk on a scripted console over a data directory of its own, for screen tests.
#include <gtest/gtest.h>

#include <string>

#include "desk.hpp"
#include "store/data_store.hpp"
#include "store/file_system.hpp"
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
    // A booking line appended to an account file as the booking screen writes it.
    void add_booking(const std::string& user, const passenger& p);

    [[nodiscard]] std::string data_dir() const { return dir.str() + "/railway dbs"; }
    [[nodiscard]] std::string account_text(const std::string& user) const;
    [[nodiscard]] std::string train_text(int index) const;
    [[nodiscard]] std::string pnr_text() const;

    temp_dir dir;
    posix_file_system disk;
    faulty_file_system fs{disk};
    std::unique_ptr<data_store> store;
    scripted_console con;
    std::unique_ptr<desk> d;
    open_report opened;
};

}  // namespace railway::testing
