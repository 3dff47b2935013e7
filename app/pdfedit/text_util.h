#pragma once

// Small text helpers of the page editing engine: UTF-8 walking, white-space
// normalisation and the character classes the matching rules use.

#include <string>
#include <string_view>
#include <vector>

#include "app/common/text.h"
#include "app/common/utf8.h"

namespace ovn::pdfedit {

// UTF-8 walking, white space, norm and ASCII lower case are the shared ones
// (common/text.h, common/utf8.h).

// Lower case of A-Z and of the Latin-1 capitals.
char32_t lower_cp(char32_t c);

bool is_ascii_alnum(char32_t c);
// A letter or digit of any script (a close approximation for the scripts
// the tenders use: Latin, Devanagari and their punctuation kept out).
bool is_alnum_cp(char32_t c);
// A word character in the sense of a Unicode-aware \b.
bool is_word_cp(char32_t c);
bool is_devanagari(char32_t c);

// The runs of a-z and 0-9 in the lower-cased text.
std::vector<std::string> az09_tokens(std::string_view s);

// The text reduced to lower-case a-z and 0-9.
std::string az09_compact(std::string_view s);

// Fixed-point number text ("%.Nf") as the content streams write it.
std::string fixed(double v, int decimals);

}  // namespace ovn::pdfedit
