// railway-desk: the terminal, the real file system and the data directory in the working
// directory, or a database named on the command line; everything else is the shared desk.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "driver.hpp"
#include "shell/brand.hpp"
#include "shell/terminal_console.hpp"
#include "store/file_system.hpp"
#include "store_choice.hpp"

namespace {

struct command_line {
    std::optional<std::string> database;
    std::optional<std::string> import_dir;
    std::optional<std::string> export_dir;
};

// Each option takes the next argument as its value.
std::optional<command_line> read_command_line(int argc, char** argv) {
    command_line c;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::optional<std::string>* into = arg == "--database" ? &c.database
                                           : arg == "--import" ? &c.import_dir
                                           : arg == "--export" ? &c.export_dir
                                                               : nullptr;
        if (!into || i + 1 >= argc) return std::nullopt;
        *into = argv[++i];
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    const auto args = read_command_line(argc, argv);
    if (!args) {
        std::cerr << "usage: " << argv[0]
                  << " [--database CONNINFO] [--import DIR | --export DIR]\n";
        return 2;
    }
    const auto database = railway::chosen_database(args->database, std::getenv("RAILWAY_DATABASE"));
    railway::posix_file_system fs;
    if (args->import_dir || args->export_dir) {
        if (!database || (args->import_dir && args->export_dir)) {
            std::cout << "--import DIR or --export DIR needs --database CONNINFO (or "
                         "RAILWAY_DATABASE), and only one of them at a time.\n";
            return 1;
        }
        const auto direction = args->import_dir ? railway::transfer_direction::into_database
                                                : railway::transfer_direction::out_of_database;
        return railway::run_transfer(direction, *database, fs,
                                     args->import_dir ? *args->import_dir : *args->export_dir,
                                     std::cout, ::isatty(STDOUT_FILENO) == 1);
    }
    const railway::terminal_mode mode;
    const railway::desk_options options;
    const auto store = railway::make_store(database, fs, options.data_dir);
    int status = 0;
    {
        railway::terminal_console con;
        status = railway::run_desk(con, *store, railway::program_brand(), options);
    }
    return status;
}
