/*
 * Opens a text_store on a copy of the data under test and turns what is wrong into lines of text.
 * Both unsound overloads only differ in how they copy: the in-memory disk is cloned, a real
 * directory is copied into a temporary one. unsound_on then opens the copy and gathers the
 * problems, and expect_none makes a single test failure out of them.
 */
#include "support/oracle.hpp"

#include <gtest/gtest.h>

#include "store/text_store.hpp"
#include "support/temp_dir.hpp"

namespace railway::testing {

namespace {

std::vector<std::string> unsound_on(file_system& fs, const std::string& root,
                                    const told_done& told) {
    text_store store(fs, root);
    const open_report opened = store.open();
    // A store that did not open ends the check with this one line, as the two checks below need an
    // opened store.
    if (opened.outcome == open_outcome::refused) return {"a new start refused: " + opened.refusal};
    if (opened.outcome == open_outcome::locked_by_other) return {"a new start found it locked"};
    std::vector<std::string> problems = store.check_invariants();
    for (std::string& lost : told.lost_in(store)) problems.push_back(std::move(lost));
    return problems;
}

bool expect_none(const std::vector<std::string>& problems) {
    std::string all;
    for (const std::string& p : problems) all += "\n  " + p;
    EXPECT_TRUE(problems.empty()) << "unsound:" << all;
    return problems.empty();
}

}  // namespace

std::vector<std::string> unsound(const mem_file_system& disk, const std::string& root,
                                 const told_done& told) {
    const auto copy = disk.clone();
    return unsound_on(*copy, root, told);
}

std::vector<std::string> unsound(const std::filesystem::path& root, const told_done& told) {
    const temp_dir dir("railway-oracle");
    const std::filesystem::path copy = dir.path() / root.filename();
    std::error_code ec;
    std::filesystem::copy(root, copy, std::filesystem::copy_options::recursive, ec);
    // With an error_code a failed copy becomes a problem line like the others, not an exception.
    if (ec) return {"cannot copy " + root.string() + ": " + ec.message()};
    posix_file_system fs;
    return unsound_on(fs, copy.string(), told);
}

bool expect_sound(const mem_file_system& disk, const std::string& root, const told_done& told) {
    return expect_none(unsound(disk, root, told));
}

bool expect_sound(const std::filesystem::path& root, const told_done& told) {
    return expect_none(unsound(root, told));
}

}  // namespace railway::testing
