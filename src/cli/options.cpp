#include "cli/options.hpp"

#include <algorithm>

#include "cli/concat.hpp"

namespace railway {

namespace {

std::string quoted(std::string_view text) {
    return concat({"'", text, "'"});
}

// An argument that is not a long option: a short one, which the desk has none of, or a stray
// argument.
std::string not_an_option(std::string_view arg) {
    // A lone "-" is too short to be an option and is reported as an unexpected argument, as is an
    // empty one.
    const bool looks_like_option = arg.size() > 1 && arg.starts_with('-');
    return concat({looks_like_option ? "unknown option " : "unexpected argument ", quoted(arg)});
}

// Applies the long option at args[i], and its value when it takes one (which may move i on
// to it); gives the error, or nothing when it was applied.
std::string apply_option(std::span<const std::string_view> args, std::size_t& i,
                         std::span<const option_row> rows, command_line& line) {
    const std::string_view arg = args[i];
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(2, equals == arg.npos ? arg.npos : equals - 2);
    const std::string shown = quoted(concat({"--", name}));
    const auto row = std::ranges::find(rows, name, &option_row::name);
    if (row == rows.end()) return concat({"unknown option ", shown});
    const bool takes_value = !row->value_name.empty();
    if (!takes_value && equals != arg.npos) return concat({"option ", shown, " takes no value"});
    std::string_view value;
    if (equals != arg.npos) {
        value = arg.substr(equals + 1);
    } else if (takes_value && row->value_optional) {
        if (i + 1 < args.size() && !args[i + 1].starts_with('-')) value = args[++i];
    } else if (takes_value) {
        if (i + 1 == args.size())
            return concat({"option ", shown, " needs a value ", row->value_name});
        value = args[++i];
    }
    if (!row->apply(line, value))
        return concat({"invalid value ", quoted(value), " for option ", shown});
    return {};
}

// Options that each ask for something else to be done, or one that means nothing without
// another; empty when they go together.
std::string clash_of(const command_line& line) {
    if (line.report && line.check) return "--report and --check cannot be used together";
    if (line.report && (line.import_dir || line.export_dir))
        return "--report cannot be used with --import or --export";
    if (line.json && !line.report) return "--json goes with --report";
    return {};
}

}  // namespace

parse_result parse_command_line(std::span<const std::string_view> args,
                                std::span<const option_row> rows) {
    parse_result result;
    for (std::size_t i = 0; i < args.size() && result.error.empty(); ++i) {
        if (args[i] == "--") {
            if (i + 1 < args.size())
                result.error = concat({"unexpected argument ", quoted(args[i + 1])});
            break;
        }
        result.error = args[i].starts_with("--") ? apply_option(args, i, rows, result.line)
                                                 : not_an_option(args[i]);
    }
    if (result.error.empty()) result.error = clash_of(result.line);
    return result;
}

std::string option_lines(std::span<const option_row> rows) {
    const auto shown = [](const option_row& row) {
        if (row.value_name.empty()) return concat({"--", row.name});
        if (row.value_optional) return concat({"--", row.name, " [", row.value_name, "]"});
        return concat({"--", row.name, " ", row.value_name});
    };
    std::size_t width = 0;
    for (const option_row& row : rows) width = std::max(width, shown(row).size());
    std::string lines;
    for (const option_row& row : rows) {
        const std::string left = shown(row);
        lines += concat({"  ", left, std::string(width - left.size() + 2, ' '), row.help, "\n"});
    }
    return lines;
}

}  // namespace railway
