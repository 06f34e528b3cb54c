#pragma once
// The stores a desk can run on, as one table, so that a test can run the same screens on each
// and compare: the text files in a temporary directory, and a database of its own on the
// throwaway server.
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_dir_layout.hpp"
#include "store/file_system.hpp"
#include "store/reservation_store.hpp"
#include "support/pg_scratch.hpp"
#include "support/temp_dir.hpp"

namespace railway::testing {

enum class store_kind { text, database };
inline constexpr std::array<store_kind, 2> all_store_kinds = {store_kind::text,
                                                              store_kind::database};
[[nodiscard]] std::string_view name_of(store_kind k);

// A fresh store of one kind, opened. A database store needs the test server.
class any_store {
  public:
    explicit any_store(store_kind kind);
    ~any_store();
    any_store(const any_store&) = delete;
    any_store& operator=(const any_store&) = delete;

    [[nodiscard]] reservation_store& get() { return *store_; }
    [[nodiscard]] store_kind kind() const { return kind_; }
    [[nodiscard]] const open_report& opened() const { return opened_; }
    // The database's connection string, or empty for the text files.
    [[nodiscard]] std::string conninfo() const { return db_ ? db_->conninfo() : std::string(); }
    // Where a desk on this store runs (its "railway dbs" is the text store's directory), and
    // the options that put it on this store.
    [[nodiscard]] std::string working_dir() const { return dir_.str(); }
    [[nodiscard]] std::vector<std::string> desk_options() const;
    // The database, for SQL that no desk would send; nothing for the text files.
    [[nodiscard]] scratch_database* database() { return db_.get(); }
    // Everything stored, to compare before and after what must change nothing: each file
    // below the data directory, or each row and the PNR sequence of the database.
    [[nodiscard]] std::map<std::string, std::string> contents();
    // Opens the store again, as a new start of the desk would.
    open_report restart();
    // What `--check` says with no desk running: the store is closed first, and stays closed
    // until the next restart().
    [[nodiscard]] std::vector<std::string> check_as_operator();
    // The text store's data directory, in the working directory.
    [[nodiscard]] std::filesystem::path data_dir() const {
        return data_dir_in(dir_.path().string());
    }
    // Removes the user's booking with this PNR as another program or a hand would, past the
    // store: a line taken out of the account file, which the text store learns at its next
    // start (made here); a row deleted, which a database store sees at once.
    void remove_behind_the_store(std::string_view user, long long pnr);

  private:
    [[nodiscard]] std::unique_ptr<reservation_store> make();

    store_kind kind_;
    temp_dir dir_;
    posix_file_system fs_;
    std::unique_ptr<scratch_database> db_;
    std::unique_ptr<reservation_store> store_;
    open_report opened_;
};

}  // namespace railway::testing
