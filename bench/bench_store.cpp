/*
 * Puts built directories on disk and opens them through a store, turning any refusal, first run or
 * note into an exception.
 */
#include "bench_store.hpp"

#include <stdexcept>

namespace railway::bench {

void open_cleanly(reservation_store& store) {
    const open_report r = store.open();
    if (r.outcome != open_outcome::later_run)
        throw std::runtime_error("the data directory did not open as an existing one");
    if (!r.notes.empty()) throw std::runtime_error("opening the data directory: " + r.notes[0]);
}

written_dir::written_dir(const data_dir_builder& built) : root_(dir_.data_root()) {
    built.write(root_);
}

// dir_ is declared before store_, so the files are written before the store opens them.
bench_store::bench_store(file_system& fs, const data_dir_builder& built)
    : dir_(built), store_(fs, dir_.root()) {
    open_cleanly(store_);
}

}  // namespace railway::bench
