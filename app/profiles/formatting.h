#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Date, registration and file-name rules shared by the bidder side and the forms.
namespace ovn::profiles {

// DD/MM/YYYY when the text is a day-month-year date ("1.2.2024", "1-2/2024");
// otherwise the text with white space collapsed. Day and month are not
// checked against the calendar.
std::string normalize_date(std::string_view s);

// Today's local date as DD/MM/YYYY.
std::string current_date();

// Up to three tender-style registration lines ("MSME-…", "GSTN-…",
// "GUMASTA-…", each with " Dt." and a date when one follows closely), or the
// first three comma/semicolon/line pieces when no number is recognised;
// joined by line breaks; empty for empty text.
std::string format_entity_regs(std::string_view text);

// A file-name-safe text (ASCII letters, digits, ".", "_", "-") of at most
// `max_len` characters; "FINAL_BID" when nothing is left.
std::string clean_filename(std::string_view s, std::size_t max_len = 70);

}  // namespace ovn::profiles
