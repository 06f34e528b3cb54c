#pragma once
// The two built programs as the end-to-end tests meet them: where they are, their names, and
// what tells them apart on the screen.
namespace railway::testing {

struct program {
    const char* path;
    const char* name;
    const char* banner;
    const char* exit_line;  // as the terminal shows it
};

inline constexpr program desk{RAILWAY_DESK, "railway-desk",
                              "WELCOME TO TARVENO TRAIN RAILWAY SERVICE", "\r\n\t\t\t3. Exit"};
inline constexpr program desk_q{RAILWAY_DESK_Q, "railway-desk-q",
                                "WELCOME TO Quillbrook TRAIN RAILWAY SERVICE",
                                "\r\n\t\t\t 3. Exit"};
inline constexpr program programs[] = {desk, desk_q};

}  // namespace railway::testing
