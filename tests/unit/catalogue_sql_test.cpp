// The database's SQL takes the catalogue's constants from the catalogue: each placeholder is
// filled with the catalogue's value, and the statements that make the tables, the functions
// on the server and the check state none of those numbers themselves.
#include "store/pg/catalogue_sql.hpp"

#include <gtest/gtest.h>

#include <cctype>

#include "catalogue/catalogue.hpp"
#include "catalogue/compartment.hpp"
#include "store/passenger.hpp"
#include "store/pg/pg_routines.hpp"
#include "store/pg/pg_schema.hpp"
#include "store/pg/pg_store_check.hpp"
#include "store/user_name.hpp"

namespace railway::testing {
namespace {

TEST(catalogue_sql, each_placeholder_is_the_catalogues_value) {
    const int last_train_no = trains[train_count - 1].train_no;
    const std::pair<std::string, std::string> cases[] = {
        {"{seats}", std::to_string(compartment_seats)},
        {"{compartments}", std::to_string(compartment_count)},
        {"{last_station}", std::to_string(station_count - 1)},
        {"{last_train}", std::to_string(train_count - 1)},
        {"{first_train_no}", std::to_string(trains[0].train_no)},
        {"{last_train_no}", std::to_string(last_train_no)},
        {"{train_no_step}", std::to_string(trains[1].train_no - trains[0].train_no)},
        {"{first_pnr}", std::to_string(first_pnr)},
        {"{last_pnr}", std::to_string(pnr_exhausted - 1)},
        {"{pnr_exhausted}", std::to_string(pnr_exhausted)},
        {"{min_user_name}", std::to_string(min_user_name)},
        {"{max_user_name}", std::to_string(max_user_name)},
        {"x {unknown} {seats}", "x {unknown} " + std::to_string(compartment_seats)},
        {"[a-z]{{min_user_name},{max_user_name}}",
         "[a-z]{" + std::to_string(min_user_name) + "," + std::to_string(max_user_name) + "}"},
    };
    for (const auto& [sql, filled] : cases) EXPECT_EQ(pg::with_catalogue(sql), filled) << sql;
    EXPECT_NE(pg::with_catalogue("SELECT {next_pnr}").find("FROM pnr_seq"), std::string::npos);
}

// The whole numbers written in a text.
std::vector<std::string> numbers_in(std::string_view text) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < text.size();) {
        const bool starts = std::isdigit(static_cast<unsigned char>(text[i])) &&
                            (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])));
        if (!starts) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        found.emplace_back(text.substr(i, end - i));
        i = end;
    }
    return found;
}

// "{name}", as the placeholders are written; a regular expression's "{6,16}" is none.
bool has_placeholder(std::string_view text) {
    for (std::size_t open = text.find('{'); open != std::string_view::npos;
         open = text.find('{', open + 1)) {
        std::size_t end = open + 1;
        while (end < text.size() &&
               (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            ++end;
        if (end > open + 1 && end < text.size() && text[end] == '}') return true;
    }
    return false;
}

TEST(catalogue_sql, the_schema_states_no_number_of_the_catalogue) {
    const std::vector<std::string> catalogue_numbers = {
        std::to_string(compartment_seats),  std::to_string(compartment_count),
        std::to_string(station_count - 1),  std::to_string(train_count - 1),
        std::to_string(trains[0].train_no), std::to_string(trains[train_count - 1].train_no),
        std::to_string(first_pnr),          std::to_string(pnr_exhausted - 1),
        std::to_string(pnr_exhausted),      std::to_string(min_user_name),
        std::to_string(max_user_name),
    };
    std::vector<std::string_view> texts;
    for (const std::string_view sql : pg::table_statements()) texts.push_back(sql);
    for (const std::string_view sql : pg::routine_statements()) texts.push_back(sql);
    for (const std::string_view sql : pg::check_statements()) texts.push_back(sql);
    ASSERT_FALSE(texts.empty());
    for (const std::string_view sql : texts) {
        for (const std::string& n : numbers_in(sql))
            for (const std::string& c : catalogue_numbers)
                EXPECT_NE(n, c) << "a constant of the catalogue written out in: " << sql;
        EXPECT_FALSE(has_placeholder(pg::with_catalogue(sql)))
            << "a placeholder not filled in: " << sql;
    }
}

}  // namespace
}  // namespace railway::testing
