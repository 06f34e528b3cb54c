/*
 * Builds the data directory's names and paths by joining text, without touching the file system.
 * Paths come in two forms, under the root as spelled and relative to the held root; both take
 * their file names from the same functions, so they agree. The root can also be split into its
 * parent and last name, which is how it is made inside the directory that holds it.
 */
#include "store/data_dir_layout.hpp"

#include "store/user_name.hpp"

namespace railway {

namespace {

std::string joined(std::string_view dir, std::string_view name) {
    std::string path(dir);
    path += '/';
    path += name;
    return path;
}

}  // namespace

std::string train_file_name(int index) {
    std::string name = "t";
    name += std::to_string(index);
    name += file_suffix;
    return name;
}

std::string account_file_name(std::string_view user) {
    std::string name(user);
    name += file_suffix;
    return name;
}

std::optional<std::string_view> account_of_file(std::string_view file_name) {
    // Tested first, so that the subtraction below cannot wrap on a name shorter than the suffix.
    if (!file_name.ends_with(file_suffix)) return std::nullopt;
    const std::string_view user = file_name.substr(0, file_name.size() - file_suffix.size());
    if (!valid_user_name(user)) return std::nullopt;
    // A view into file_name, valid only as long as the caller's text.
    return user;
}

// trains_dir_ is built from root_, not from the moved parameter, and so relies on root_ being
// declared first.
data_dir_layout::data_dir_layout(std::string root)
    : root_(std::move(root)), trains_dir_(joined(root_, trains_dir_name)) {}

std::string data_dir_layout::account_path(std::string_view user) const {
    return joined(root_, account_file_name(user));
}

std::string data_dir_layout::train_path(int index) const {
    return joined(trains_dir_, train_file_name(index));
}

std::string data_dir_layout::pnr_path() const {
    return joined(trains_dir_, pnr_file_name);
}

std::string data_dir_layout::account_below(std::string_view user) {
    return account_file_name(user);
}

std::string data_dir_layout::train_below(int index) {
    return joined(trains_dir_name, train_file_name(index));
}

std::string data_dir_layout::pnr_below() {
    return joined(trains_dir_name, pnr_file_name);
}

namespace {

// The root without the slashes it may end with: "out/" is the directory out.
std::string_view trimmed(std::string_view root) {
    while (root.size() > 1 && root.ends_with('/')) root.remove_suffix(1);
    // The size test keeps "/" itself from being trimmed to nothing.
    return root;
}

}  // namespace

std::string data_dir_layout::parent() const {
    const std::string_view root = trimmed(root_);
    const std::size_t slash = root.find_last_of('/');
    // "out" gives ".", "/srv" gives "/", and "a/out/" gives "a".
    if (slash == std::string_view::npos) return ".";
    return slash == 0 ? "/" : std::string(root.substr(0, slash));
}

std::string data_dir_layout::name_in_parent() const {
    // Without the trim, "a/out/" would end at its last slash and give an empty name.
    const std::string_view root = trimmed(root_);
    const std::size_t slash = root.find_last_of('/');
    return std::string(slash == std::string_view::npos ? root : root.substr(slash + 1));
}

std::string data_dir_in(std::string_view working_dir) {
    return joined(working_dir, data_dir_name);
}

}  // namespace railway
