/*
 * Fills the placeholders of an SQL text from a table that pairs each name with its value as text.
 * The text is consumed from the front in one pass, and values go straight to the output, so a
 * brace inside a value is not looked at again.
 */
#include "store/pg/catalogue_sql.hpp"

#include <array>
#include <utility>

#include "catalogue/catalogue.hpp"
#include "catalogue/compartment.hpp"
#include "store/passenger.hpp"
#include "store/user_name.hpp"

namespace railway::pg {

namespace {

const std::array<std::pair<std::string_view, std::string>, 13>& placeholders() {
    // Built on the first call and shared by later ones.
    static const std::array<std::pair<std::string_view, std::string>, 13> all = {{
        {"{seats}", std::to_string(compartment_seats)},
        {"{compartments}", std::to_string(compartment_count)},
        {"{last_station}", std::to_string(station_count - 1)},
        {"{last_train}", std::to_string(train_count - 1)},
        {"{first_train_no}", std::to_string(first_train_no)},
        {"{last_train_no}", std::to_string(first_train_no + train_no_step * (train_count - 1))},
        {"{train_no_step}", std::to_string(train_no_step)},
        {"{min_user_name}", std::to_string(min_user_name)},
        {"{max_user_name}", std::to_string(max_user_name)},
        {"{first_pnr}", std::to_string(first_pnr)},
        {"{last_pnr}", std::to_string(pnr_exhausted - 1)},
        {"{pnr_exhausted}", std::to_string(pnr_exhausted)},
        {"{next_pnr}",
         "(SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM pnr_seq)"},
    }};
    return all;
}

}  // namespace

std::string with_catalogue(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 64);
    while (!sql.empty()) {
        const std::size_t open = sql.find('{');
        out += sql.substr(0, open);
        if (open == std::string_view::npos) break;
        sql.remove_prefix(open);
        bool filled = false;
        for (const auto& [name, value] : placeholders()) {
            // Names include their closing brace, so none is a prefix of another and the table's
            // order does not matter.
            if (!sql.starts_with(name)) continue;
            out += value;
            sql.remove_prefix(name.size());
            filled = true;
            break;
        }
        if (!filled) {
            // Only the brace is passed over, so the loop moves on and a placeholder right behind
            // it is still found: "{{seats}" gives "{60".
            out += '{';
            sql.remove_prefix(1);
        }
    }
    return out;
}

}  // namespace railway::pg
