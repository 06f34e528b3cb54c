// The first start writes its fresh files without temporary names and makes their names
// durable once per directory at the end. Stopped after any of its calls, as a killed process
// or followed by a power loss, it leaves a directory that the next start makes whole: every
// state file as a fresh one, nothing else in it, and a start after that with nothing to say.
#include <gtest/gtest.h>

#include "store/text_store.hpp"
#include "support/mem_file_system.hpp"
#include "support/stopping_file_system.hpp"

namespace railway::testing {
namespace {

const std::string data_dir = "./railway dbs";

std::map<std::string, std::string> fresh_files() {
    std::map<std::string, std::string> files{{"trains/PNRdata.txt", format_pnr(first_pnr)}};
    for (int i = 0; i < train_count; ++i)
        files.emplace("trains/" + train_file_name(i), format_train_state({}));
    return files;
}

// What the stop left, without the empty lock file.
std::map<std::string, std::string> data_files(const mem_file_system& fs) {
    auto files = fs.dump(data_dir);
    files.erase("desk.lock");
    return files;
}

TEST(first_start, a_stop_at_any_call_leaves_what_the_next_start_completes) {
    const auto fresh = fresh_files();
    bool completed = false;
    for (long n = 1; !completed; ++n) {
        for (const bool power_loss : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "a stop after mutating call " << n
                                              << (power_loss ? ", then the power failed" : ""));
            mem_file_system fs;
            {
                stopping_file_system process(fs);
                process.stop_after(n);
                try {
                    text_store store(process, data_dir);
                    const open_report r = store.open();
                    EXPECT_EQ(r.outcome, open_outcome::first_run);
                    EXPECT_EQ(r.notes, std::vector<std::string>{});
                    completed = true;
                } catch (const killed&) {
                    completed = false;
                }
            }
            fs.end_process();
            if (power_loss) fs.power_loss();
            // A first start that returned has made everything durable.
            if (completed) {
                EXPECT_EQ(data_files(fs), fresh);
            }

            text_store next(fs, data_dir);
            const open_report r = next.open();
            EXPECT_NE(r.outcome, open_outcome::refused);
            EXPECT_EQ(data_files(fs), fresh);
            EXPECT_EQ(next.check_invariants(), std::vector<std::string>{});

            text_store after(fs, data_dir);
            const open_report again = after.open();
            EXPECT_EQ(again.outcome, open_outcome::later_run);
            EXPECT_EQ(again.notes, std::vector<std::string>{});
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace railway::testing
