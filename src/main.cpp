// railway-desk: the command line, then the terminal, the real file system and the data
// directory in the working directory, or a database; everything else is the shared desk.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/check.hpp"
#include "cli/options.hpp"
#include "cli/program.hpp"
#include "cli/replies.hpp"
#include "cli/report.hpp"
#include "driver.hpp"
#include "shell/brand.hpp"
#include "shell/kept_memory.hpp"
#include "shell/no_core_dumps.hpp"
#include "shell/standard_descriptors.hpp"
#include "shell/terminal_console.hpp"
#include "store/file_system.hpp"
#include "store/worker_pool.hpp"
#include "store_choice.hpp"

namespace {

// --import and --export, which move a data directory and do not open the desk; nothing when
// neither was given.
std::optional<int> run_move(const railway::command_line& line,
                            const std::optional<std::string>& database, railway::file_system& fs) {
    if (!line.import_dir && !line.export_dir) return std::nullopt;
    const std::string_view problem = railway::conflicting_options(line, database.has_value());
    if (!problem.empty())
        return railway::deliver(
            {"",
             std::string(railway::program_name()) + ": " + std::string(problem) + "\n" +
                 railway::usage_text(railway::program_name(), railway::desk_option_rows()),
             railway::usage_status});
    const auto direction = line.import_dir ? railway::transfer_direction::into_database
                                           : railway::transfer_direction::out_of_database;
    return railway::run_transfer(direction, *database, fs,
                                 line.import_dir ? *line.import_dir : *line.export_dir, std::cout,
                                 std::cerr, ::isatty(STDOUT_FILENO) == 1);
}

}  // namespace

int main(int argc, char** argv) {
    railway::keep_freed_memory();
    // Before anything secret is read: nothing of this process is ever dumped.
    const bool undumpable = railway::forbid_core_dumps();
    // Before any file is opened, so that none of them becomes standard output.
    if (!railway::open_standard_descriptors()) return 1;
    if (!undumpable) {
        std::cerr << railway::program_name() << ": cannot keep its memory out of core dumps.\n";
        return 1;
    }
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const railway::parse_result parsed =
        railway::parse_command_line(args, railway::desk_option_rows());
    railway::wipe_database_passwords(std::span<char*>(argv + (argc > 0 ? 1 : 0), argv + argc));
    // The help, the version and usage errors are answered before the terminal is touched.
    if (const auto reply = railway::reply_before_desk(
            parsed, {railway::program_name(), RAILWAY_VERSION}, railway::desk_option_rows()))
        return railway::deliver(*reply);

    const auto database =
        railway::chosen_database(parsed.line.database, std::getenv("RAILWAY_DATABASE"));
    railway::posix_file_system fs(railway::start_threads());
    if (const auto moved = run_move(parsed.line, database, fs)) return *moved;

    const railway::desk_options& options = parsed.line.desk;
    const auto store = railway::make_store(database, fs, options.data_dir);
    if (parsed.line.check) return railway::deliver(railway::check_reply(*store));
    if (parsed.line.report)
        return railway::deliver(railway::report_reply(
            *store, store->where(), {parsed.line.report_train, parsed.line.json}));

    const railway::terminal_mode mode;
    int status = 0;
    {
        railway::terminal_console con;
        status = railway::run_desk(con, *store, railway::program_brand(), options);
    }
    return status;
}
