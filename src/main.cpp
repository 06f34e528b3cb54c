// railway-desk: the command line, then the terminal, the real file system and the data
// directory in the working directory; everything else is the shared desk.
#include <string_view>
#include <vector>

#include "cli/check.hpp"
#include "cli/options.hpp"
#include "cli/program.hpp"
#include "cli/replies.hpp"
#include "driver.hpp"
#include "shell/brand.hpp"
#include "shell/standard_descriptors.hpp"
#include "shell/terminal_console.hpp"
#include "store/file_system.hpp"
#include "store/text_store.hpp"

int main(int argc, char** argv) {
    // Before any file is opened, so that none of them becomes standard output.
    if (!railway::open_standard_descriptors()) return 1;
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const railway::parse_result parsed =
        railway::parse_command_line(args, railway::desk_option_rows());
    // The help, the version and usage errors are answered before the terminal is touched.
    if (const auto reply = railway::reply_before_desk(
            parsed, {railway::program_name(), RAILWAY_VERSION}, railway::desk_option_rows()))
        return railway::deliver(*reply);

    railway::posix_file_system fs;
    const railway::desk_options& options = parsed.line.desk;
    railway::text_store store(fs, options.data_dir);
    if (parsed.line.check) return railway::deliver(railway::check_reply(store, options.data_dir));

    const railway::terminal_mode mode;
    int status = 0;
    {
        railway::terminal_console con;
        status = railway::run_desk(con, store, railway::program_brand(), options);
    }
    return status;
}
