// The operator's report from both programs on each store of the table, beside a desk that has
// the store open: the table of every train, one train's seat maps and waiting list, both as
// text of at most 80 columns and as JSON read back here, and damaged data refused with the
// check's lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "programs.hpp"
#include "support/any_store.hpp"
#include "support/captured_run.hpp"
#include "support/json_reader.hpp"
#include "support/seeded_railway.hpp"
#include "support/temp_dir.hpp"

namespace railway::testing {
namespace {

class report_e2e : public ::testing::TestWithParam<store_kind> {
  protected:
    void SetUp() override {
        if (GetParam() == store_kind::database) RAILWAY_NEED_PG_SERVER();
    }
};

// The program on the store, which the test keeps open as a running desk would.
captured_run run_on(any_store& s, const program& p, const std::vector<std::string>& args) {
    std::vector<std::string> argv{p.path};
    for (const std::string& o : s.desk_options()) argv.push_back(o);
    argv.insert(argv.end(), args.begin(), args.end());
    return run_captured(argv, s.working_dir());
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool has_line(const std::string& text, std::string_view line) {
    for (const std::string& l : lines_of(text))
        if (l == line) return true;
    return false;
}

void expect_text(const captured_run& r, const program& p) {
    EXPECT_EQ(r.status, 0) << p.name << "\n" << r.out << r.err;
    EXPECT_EQ(r.err, "") << p.name;
    for (const std::string& line : lines_of(r.out)) EXPECT_LE(line.size(), 80u) << line;
}

TEST_P(report_e2e, the_table_and_one_train_as_text_and_as_json) {
    any_store s(GetParam());
    const seeded_railway seeded = seed_railway(s.get());
    const auto before = s.contents();
    for (const program& p : programs) {
        const captured_run table = run_on(s, p, {"--report"});
        expect_text(table, p);
        EXPECT_TRUE(has_line(
            table.out,
            "12680       2   58     0      0   60     0     60    0     1      0   60     0"))
            << table.out;
        EXPECT_TRUE(has_line(
            table.out,
            "All         2  718     0      0  720     0     60  660     1      0  720     0"))
            << table.out;

        const captured_run train = run_on(s, p, {"--report", "12680"});
        expect_text(train, p);
        for (const std::string& line :
             {std::string("1st AC: 2 taken, 58 free, 0 waiting"),
              std::string("   1-10  X  X  .  .  .  .  .  .  .  ."),
              std::string("1st NON AC: 60 taken, 0 free, 1 waiting"),
              "  " + std::to_string(seeded.carol_pnr) + "   carol33           1st NON AC"})
            EXPECT_TRUE(has_line(train.out, line)) << line << "\n" << train.out;

        const captured_run table_json = run_on(s, p, {"--report", "--json"});
        ASSERT_EQ(table_json.status, 0) << table_json.err;
        const json_value all = parse_json(table_json.out);
        const json_value& nonac1 = all["trains"][index_of(seeded_train)]["classes"][2];
        EXPECT_EQ(nonac1["taken"].integer(), 60);
        EXPECT_EQ(nonac1["waiting"].integer(), 1);
        EXPECT_EQ(all["trains"][0]["classes"][0]["free"].integer(), 60);

        const captured_run train_json = run_on(s, p, {"--json", "--report=12680"});
        ASSERT_EQ(train_json.status, 0) << train_json.err;
        const json_value one = parse_json(train_json.out);
        EXPECT_EQ(one["train"].integer(), 12680);
        ASSERT_EQ(one["classes"][0]["taken_seats"].size(), 2u);
        EXPECT_EQ(one["classes"][0]["taken_seats"][1].integer(), 2);
        ASSERT_EQ(one["waiting_list"].size(), 1u);
        EXPECT_EQ(one["waiting_list"][0]["pnr"].integer(), seeded.carol_pnr);
        EXPECT_EQ(one["waiting_list"][0]["user"].text(), "carol33");
        EXPECT_EQ(one["waiting_list"][0]["class"].integer(), 3);
    }
    EXPECT_EQ(s.contents(), before) << "the report changes nothing";
    EXPECT_EQ(s.get().check_invariants(), std::vector<std::string>{});
}

TEST_P(report_e2e, damaged_data_gives_the_lines_of_the_check_and_status_1) {
    any_store s(GetParam());
    free_a_seat_while_carol_waits(s, seed_railway(s.get()));
    const auto before = s.contents();
    const captured_run check = run_on(s, desk, {"--check"});
    ASSERT_EQ(check.status, 1) << check.out << check.err;
    for (const program& p : programs)
        for (const auto& args : {std::vector<std::string>{"--report"},
                                 std::vector<std::string>{"--report", "12680", "--json"}}) {
            const captured_run r = run_on(s, p, args);
            EXPECT_EQ(r.status, 1) << p.name;
            EXPECT_EQ(r.out, "") << p.name;
            EXPECT_EQ(r.err, check.out + check.err) << p.name;
        }
    EXPECT_EQ(s.contents(), before) << "nothing repaired";
}

TEST(report_e2e_without_data, a_missing_directory_is_one_line_and_nothing_is_made) {
    const temp_dir dir;
    const captured_run r = run_captured({RAILWAY_DESK, "--report"}, dir.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Cannot read \"./railway dbs\": No such file or directory.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "railway dbs"));
}

INSTANTIATE_TEST_SUITE_P(stores, report_e2e, ::testing::ValuesIn(all_store_kinds),
                         [](const auto& info) { return std::string(name_of(info.param)); });

}  // namespace
}  // namespace railway::testing
