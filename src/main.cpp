// railway-desk: the terminal, the real file system and the data directory in the working
// directory; everything else is the shared desk.
#include "driver.hpp"
#include "shell/brand.hpp"
#include "shell/terminal_console.hpp"
#include "store/file_system.hpp"
#include "store/text_store.hpp"

int main() {
    const railway::terminal_mode mode;
    railway::posix_file_system fs;
    const railway::desk_options options;
    railway::text_store store(fs, options.data_dir);
    int status = 0;
    {
        railway::terminal_console con;
        status = railway::run_desk(con, store, railway::program_brand(), options);
    }
    return status;
}
