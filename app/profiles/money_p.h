#pragma once

// The number words behind money_words_indian.

#include <string>

#include "app/profiles/money.h"

namespace ovn::profiles {

// Words of a whole number in the Indian system: "Twelve Lakh Thirty Four
// Thousand Five Hundred Sixty Seven"; "Zero" for 0. Crore counts of a
// thousand and more are themselves spelled in the Indian system ("One
// Thousand Crore", "One Lakh Crore").
std::string integer_words_indian(Money::Paise n);

}  // namespace ovn::profiles
