#pragma once
// The catalogue's constants in the database's SQL: every statement names them by a placeholder
// that is filled in here from the C++ catalogue, so that the schema, the functions on the
// server, the check and the copies never state a number of their own.
//   {seats}          seats of a compartment (60)
//   {compartments}   compartment codes run 1 .. this (4)
//   {last_station}   station indexes run 0 .. this (33)
//   {last_train}     train indexes run 0 .. this (11)
//   {first_train_no} {last_train_no} {train_no_step}   the public train numbers
//   {min_user_name} {max_user_name}   the lengths a user name may have
//   {first_pnr}      the first PNR issued
//   {last_pnr}       the sequence's last value, one below the number that says every PNR
//                    has been issued
//   {pnr_exhausted}  that number: a booking there says every PNR has been issued
//   {next_pnr}       the PNR the next booking gets, as the sequence stands (a subquery)
#include <string>
#include <string_view>

namespace railway::pg {

// The statement with every placeholder filled in; one that is not known is left as it stands.
[[nodiscard]] std::string with_catalogue(std::string_view sql);

}  // namespace railway::pg
