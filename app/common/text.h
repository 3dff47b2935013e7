#pragma once

// Text helpers shared by every subsystem. All work on UTF-8 and never throw
// (apart from std::bad_alloc).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/regex.h"
#include "app/common/utf8.h"

namespace ovn {

// Every run of white space (what \s matches, is_space) becomes one blank;
// the ends are trimmed.
std::string norm(std::string_view s);

// The norm-alised capture group 1 of the first match of `pattern` in `text`,
// or empty when there is none (or group 1 did not take part).
std::string first(const Regex& pattern, std::string_view text);
// The same with a pattern text, compiled once per distinct pattern and
// cached for the process (case-insensitive).
std::string first(std::string_view pattern, std::string_view text);

// Upper case: ASCII, Latin-1 and Latin Extended-A letters, and the few other
// letters whose upper case is plain Latin (sharp s to SS, ligatures to their
// letters, dotless i to I, long s to S). Other characters are kept.
std::string upper(std::string_view s);

// Lower case of the ASCII letters A-Z only; every other byte is kept.
std::string lower_ascii(std::string_view s);
constexpr char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The squashed form: upper case with every character but A-Z and 0-9 removed.
std::string squash(std::string_view s);

// Removes characters found in `chars` (ASCII) from both ends.
std::string strip_chars(std::string_view s, std::string_view chars);

// The parts in order with `sep` between them.
std::string join(const std::vector<std::string>& parts, std::string_view sep);

// The last part of a path ("b.pdf" of "a/b.pdf").
std::string base_name(const std::filesystem::path& path);

}  // namespace ovn
