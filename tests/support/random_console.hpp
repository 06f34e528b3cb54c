#pragma once
// A console that types random but fitting input at whatever screen is showing: it recognises
// the prompt from what was written last and answers with keys and lines a user might give
// there, wrong ones included. Every read is one step and first runs the check it was given,
// while the desk waits for input; when the steps are used up it ends the input. Nothing
// sleeps, and of the output only the count of each screen title is kept.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "shell/console.hpp"

namespace railway::testing {

// Titles whose appearances are counted, one per screen or outcome the walk should reach.
inline constexpr std::array<std::string_view, 14> walk_titles = {
    "CHOOSE YOUR OPTION", "SIGN UP",
    "SIGNING UP",         "LOGGING IN",
    "CHOOSE WHAT TO DO",  "CONFIRM BOOKING",
    "VIEW ROUTE",         "CHOOSE COMPARTMENT",
    "NOT AVAILABLE",      "SUCCESSFULLY BOOKED",
    "CANCEL BOOKING",     "SUCCESSFULLY CANCELLED",
    "UPCOMING TRAVELS",   "WAITING LIST",
};

// The names the walk signs up and logs in with, the passwords it types and the compartment
// it likes best, so that one compartment fills and its waiting list moves. The login and
// sign-up screens can be left only past their confirmation, so when no name of the pool fits
// the walk leaves them with a name that does (for login, an account that is always there),
// a valid password and a declined confirmation.
struct walk_habits {
    std::vector<std::string> users;
    std::vector<std::string> passwords;
    std::string always_there;
    int favourite_train = 0;
    int favourite_cmpt = 1;
};

class random_console final : public console {
  public:
    random_console(std::uint32_t seed, long steps, walk_habits habits, std::function<void()> check);

    void write(std::string_view text) override;
    void clear() override {}
    void set_colours() override {}
    void list_directory() override {}
    void report(std::string_view /*line*/) override {}
    [[nodiscard]] int read_key() override;
    [[nodiscard]] std::string read_line() override;
    [[nodiscard]] clock::time_point now() override { return clock::now(); }
    void pause_until(clock::time_point /*deadline*/) override {}

    [[nodiscard]] long steps_taken() const { return taken_; }
    [[nodiscard]] int seen(std::string_view title) const;
    // Starts a new run of the screens on the same walk; the banner comes first again.
    void restart_screens() { prompt_ = prompt::banner; }

  private:
    enum class prompt {
        unknown,
        banner,
        home,
        user_name,
        confirm_account,
        main_menu,
        booking_menu,
        origin,
        destination,
        no_trains,
        found_trains,
        confirm_booking,
        train_number,
        route_or_book,
        route_view,
        compartment,
        full_compartment,
        booking_number,
        confirm_cancel,
        any_key,
    };

    void step();
    void note_prompt(std::string_view text);
    [[nodiscard]] int key_for(prompt p);
    [[nodiscard]] std::string line_for(prompt p);
    void type_password();
    [[nodiscard]] bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    [[nodiscard]] int pick(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng_);
    }
    [[nodiscard]] int random_key();
    [[nodiscard]] std::string garbage_line();
    [[nodiscard]] std::string user_name();
    [[nodiscard]] std::string pool_user(bool existing);
    void learn_account(std::string_view text);
    [[nodiscard]] int station_pair();

    std::mt19937 rng_;
    long steps_;
    long taken_ = 0;
    walk_habits habits_;
    std::function<void()> check_;
    std::array<int, walk_titles.size()> seen_{};
    prompt prompt_ = prompt::banner;
    bool signing_up_ = false;
    // Keys already decided, such as the rest of a password being typed.
    std::deque<int> typed_;
    // What the screens have told about the accounts of the pool's names.
    std::map<std::string, bool, std::less<>> exists_;
    std::string last_name_;
    bool decline_confirmation_ = false;
    int planned_destination_ = 0;
    int listed_bookings_ = 0;
};

}  // namespace railway::testing
