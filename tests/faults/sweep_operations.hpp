#pragma once
// The operations that the fault sweeps stop, fail and power off one by one, each on a data
// directory of its own built once in memory, and the world one run of an operation lives in:
// the disk, the failing layer on it, the process that a stop kills, the store on top and what
// the user was told.
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "store/text_store.hpp"
#include "support/faulty_file_system.hpp"
#include "support/mem_file_system.hpp"
#include "support/recording_store.hpp"
#include "support/stopping_file_system.hpp"
#include "support/told_done.hpp"

namespace railway::testing {

inline const std::string sweep_dir = "./railway dbs";

// A disk to start from and what its passengers were told while it was made.
struct prepared {
    mem_file_system disk;
    told_done told;
};

struct operation;

// A run on its own copy of a prepared disk, with the store open if the operation wants it.
// Stays where it is made: the layers and the store hold on to each other.
struct world {
    world(const operation& op, const prepared& base);
    world(const world&) = delete;
    world& operator=(const world&) = delete;

    // A store of this process on the disk, not opened yet.
    void new_store();
    // The process is gone: its store, and on the disk its descriptors.
    void end_process();

    std::unique_ptr<mem_file_system> disk;
    faulty_file_system faults{*disk};
    stopping_file_system process{faults};
    told_done told;
    std::unique_ptr<text_store> store;
    std::unique_ptr<recording_store> desk;
};

struct operation {
    std::string_view name;
    // Builds the data directory to start from; none for an empty disk.
    void (*prepare)(prepared&);
    // Whether the run starts with the store open, or the operation is the start itself.
    bool starts_open;
    // True when the operation reports itself done.
    bool (*run)(world&);
};

[[nodiscard]] const std::vector<operation>& sweep_operations();
// For the names of parameterised tests, and what they print of their parameter.
[[nodiscard]] std::string test_name_of(const operation& op);
inline void PrintTo(const operation& op, std::ostream* out) {
    *out << op.name;
}

// The disk the operation starts from, built afresh.
[[nodiscard]] std::unique_ptr<prepared> prepare_for(const operation& op);

[[nodiscard]] std::string token_of(std::string_view user);
[[nodiscard]] booking_request on(std::string_view user, int train, compartment cmpt);

using file_texts = std::map<std::string, std::string>;
// User name -> the text of the account file.
using account_files = std::map<std::string, std::string>;
// The account files and the thirteen data files; temporary and other names are left out.
[[nodiscard]] file_texts store_files(const mem_file_system& fs);
[[nodiscard]] account_files accounts_of(const mem_file_system& fs);

}  // namespace railway::testing
