#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/common/regex.h"

// A pattern of the bidder rules, with the anchored forms those rules use:
// "the line begins with" and "the whole line matches".
namespace ovn::profiles {

using Match = ovn::Regex::Match;

class Pattern {
public:
    // Case-insensitive unless told otherwise. Throws std::invalid_argument.
    explicit Pattern(std::string_view pattern, bool caseless = true);

    std::optional<Match> search(std::string_view text, std::size_t start = 0) const {
        return any_.search(text, start);
    }
    // A match that begins at the start of the text.
    std::optional<Match> match_start(std::string_view text) const { return at_start_.search(text); }
    // A match that covers the whole text.
    std::optional<Match> full_match(std::string_view text) const { return whole_.search(text); }
    bool contains(std::string_view text) const { return any_.found_in(text); }
    // Every match replaced by `replacement`, taken literally.
    std::string replace_all(std::string_view text, std::string_view replacement) const {
        return any_.replace(text, replacement);
    }

private:
    ovn::Regex any_;
    ovn::Regex at_start_;
    ovn::Regex whole_;
};

}  // namespace ovn::profiles
