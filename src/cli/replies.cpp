/*
 * Builds the texts that answer a command line without running the desk. Nothing is printed here:
 * each reply carries its output text, error text and exit status for the caller to deliver. The
 * option lists are built from the rows passed in, so a new row shows up in help and usage without
 * further change.
 */
#include "cli/replies.hpp"

#include "cli/concat.hpp"
#include "store/data_dir_layout.hpp"

namespace railway {

namespace {

std::string help_text(std::string_view program, std::span<const option_row> rows) {
    return concat({"Usage: ", program, " [OPTION]...\n",
                   "Reserves train seats at this terminal, one person at a time. The data lives "
                   "in\n\"",
                   data_dir_name,
                   "\" in the working directory; the first start creates it. "
                   "With\n--database it lives in a PostgreSQL database that many desks share.\n"
                   "\n"
                   "Options:\n",
                   option_lines(rows),
                   "\n"
                   "Exit status: 0 after Exit or the end of input, 1 when another desk is using "
                   "the\ndata directory or a file of it cannot be read, or the database cannot "
                   "be used,\n2 when the command line cannot be used.\n"
                   "See ",
                   program, "(1) for the data directory's files and what is safe.\n"});
}

}  // namespace

std::string usage_text(std::string_view program, std::span<const option_row> rows) {
    // The string from option_lines lives until concat has copied it, so the view of it stays
    // valid.
    return concat({"Usage: ", program, " [OPTION]...\nOptions:\n", option_lines(rows)});
}

std::optional<early_reply> reply_before_desk(const parse_result& parsed,
                                             const program_identity& program,
                                             std::span<const option_row> rows) {
    // Errors come first: "--help --bogus" gives the usage error, not the help. With both --help
    // and --version, help wins.
    if (!parsed.error.empty())
        return early_reply{
            "", concat({program.name, ": ", parsed.error, "\n", usage_text(program.name, rows)}),
            usage_status};
    if (parsed.line.show_help) return early_reply{help_text(program.name, rows), "", 0};
    if (parsed.line.show_version)
        return early_reply{concat({program.name, " ", program.version, "\n"}), "", 0};
    // No value tells the caller to go on with what the parsed line asks for.
    return std::nullopt;
}

}  // namespace railway
