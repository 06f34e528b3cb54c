/*
 * Settles where reservations are kept and moves them between the two kinds of store. A connection
 * string, from the option first and then the environment, leads to the database store; having none
 * leads to text files. Secrets in the argument vector are overwritten in place, so the string must
 * be copied out before that. A transfer turns its result into output and an exit status.
 */
#include "store_choice.hpp"

#include "store/pg/conninfo_secrets.hpp"
#include "store/pg/pg_store.hpp"
#include "store/pg/pg_transfer.hpp"
#include "store/text_store.hpp"

namespace railway {

std::optional<std::string> chosen_database(const std::optional<std::string>& option,
                                           const char* environment) {
    if (option) return option;
    if (environment && *environment) return std::string(environment);
    return std::nullopt;
}

void wipe_database_passwords(std::span<char*> args) {
    constexpr std::string_view option = "--database";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A bare "--" ends the options, so later arguments are left as they stand.
        if (arg == "--") return;
        // Stepping over the value keeps it from being read as an option itself: in "--database --"
        // the second word is wiped and does not end the scan.
        if (arg == option && i + 1 < args.size()) pg::wipe_secrets(args[++i]);
        // The '=' must follow the name directly: "--database=x" is wiped from index 11 on, while
        // "--databases" is passed over.
        if (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '=')
            pg::wipe_secrets(args[i] + option.size() + 1);
    }
}

std::unique_ptr<reservation_store> make_store(const std::optional<std::string>& database,
                                              file_system& fs, const std::string& data_dir) {
    if (database) return std::make_unique<pg_store>(*database);
    return std::make_unique<text_store>(fs, data_dir);
}

int run_transfer(transfer_direction direction, std::string_view conninfo, file_system& fs,
                 const std::string& dir, std::ostream& out, std::ostream& err, bool terminal) {
    bool shown = false;
    const pg::transfer_progress progress = [&](int done, int total) {
        if (!terminal) return;
        out << "\rAccounts: " << done << " of " << total << std::flush;
        shown = true;
    };
    const pg::transfer_result r = direction == transfer_direction::into_database
                                      ? pg::import_directory(conninfo, fs, dir, progress)
                                      : pg::export_directory(conninfo, fs, dir, progress);
    // Ends the progress line, which "\r" kept rewriting; without progress shown it would only add
    // a blank line.
    if (shown) out << '\n' << std::flush;
    (r.ok ? out : err) << r.summary << '\n' << std::flush;
    return r.ok ? 0 : 1;
}

}  // namespace railway
