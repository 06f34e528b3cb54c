// Special keys at the desk's prompts on a real terminal: one key per key press at a menu, the
// editing keys in typed lines, and nothing of them in a password.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "programs.hpp"
#include "support/pty_session.hpp"
#include "support/pty_steps.hpp"
#include "support/temp_dir.hpp"

namespace railway::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::string_view warning = "Warning : INVALID INPUT. TRY AGAIN";

TEST(special_keys, are_one_invalid_key_at_a_menu) {
    temp_dir dir;
    pty_session s(desk.path, dir.str());
    ASSERT_TRUE(typed_after(s, desk.banner, " "));
    ASSERT_TRUE(s.expect(desk.exit_line));
    for (const std::string_view key : {"\x1b[A", "\x1bOP", "\x1b[15~", "\x1b[1;5D", "\x1bx"}) {
        SCOPED_TRACE(key);
        const std::size_t before = s.transcript().size();
        s.send(key);
        ASSERT_TRUE(s.expect(warning)) << s.transcript();
        ASSERT_TRUE(s.expect(desk.exit_line)) << s.transcript();
        // A second key made of the same press would be read at once after the redraw.
        EXPECT_FALSE(s.expect(warning, 500ms));
        EXPECT_EQ(occurrences(s.transcript(), warning, before), 1u)
            << s.transcript().substr(before);
    }
    s.send("3");
    ASSERT_TRUE(s.expect("THANK YOU FOR"));
    EXPECT_EQ(s.wait_exit(10s), 0);
}

TEST(special_keys, edit_a_typed_line_and_stay_out_of_a_password) {
    temp_dir dir;
    pty_session s(desk.path, dir.str());
    ASSERT_TRUE(typed_after(s, desk.banner, " "));
    ASSERT_TRUE(typed_after(s, desk.exit_line, "2"));
    ASSERT_TRUE(s.expect("USERNAME : "));
    // A wide character taken back rubs out both its columns.
    s.send("ab\xf0\x9f\x9a\x86");
    s.send("\x7f");
    ASSERT_TRUE(s.expect("ab\xf0\x9f\x9a\x86\b\b  \b\b")) << s.transcript();
    // Ctrl-U clears it; then "lixce1", Home, "a", End, "2", five to the left, Delete: alice12.
    for (const std::string_view keys : {"\x15", "lixce1", "\x1b[H", "a", "\x1b[F", "2",
                                        "\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D", "\x1b[3~", "\r"})
        s.send(keys);
    ASSERT_TRUE(s.expect("PASSWORD : ")) << "a new, valid name\n" << s.transcript();
    // Left and F5 are no part of the password and show nothing.
    s.send("\x1b[D");
    s.send("\x1b[15~");
    s.send("secret99\r");
    ASSERT_TRUE(typed_after(s, "CONFIRM USERNAME & PASSWORD?", "y"));
    EXPECT_NE(s.transcript().find("PASSWORD : ********\r\n\r\n\t\tCONFIRM"), std::string::npos)
        << s.transcript();
    ASSERT_TRUE(typed_after(s, "5. Logout", "5"));
    ASSERT_TRUE(typed_after(s, desk.banner, " "));
    ASSERT_TRUE(typed_after(s, desk.exit_line, "1"));
    ASSERT_TRUE(typed_after(s, "USERNAME : ", "alice12\r"));
    ASSERT_TRUE(typed_after(s, "PASSWORD : ", "secret99\r"));
    ASSERT_TRUE(typed_after(s, "CONFIRM USERNAME & PASSWORD?", "y"));
    ASSERT_TRUE(s.expect("LOGGING IN")) << "the password is the eight letters\n" << s.transcript();
    ASSERT_TRUE(typed_after(s, "5. Logout", "5"));
    ASSERT_TRUE(typed_after(s, desk.banner, " 3"));
    EXPECT_EQ(s.wait_exit(10s), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "railway dbs/alice12.txt"));
    for (const char* caret : {"^U", "^["})
        EXPECT_EQ(s.transcript().find(caret), std::string::npos) << caret;
}

}  // namespace
}  // namespace railway::testing
