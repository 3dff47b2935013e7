#pragma once

// The small set of regular-expression operations the portal reader needs,
// with the project's semantics: Perl syntax, UTF-8 with Unicode \d \s \w \b,
// case-insensitive unless asked otherwise.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovn::live::rx {

struct Match {
    // Byte offset and length of each group; group 0 is the whole match.
    // An unset group has offset std::string_view::npos.
    std::vector<std::pair<std::size_t, std::size_t>> groups;

    std::size_t begin() const { return groups[0].first; }
    std::size_t end() const { return groups[0].first + groups[0].second; }
    std::string_view group(std::string_view text, std::size_t i) const;
};

// A compiled pattern. Thread-safe for matching once constructed.
// Throws std::invalid_argument on a bad pattern (a programming error).
class Regex {
public:
    explicit Regex(std::string_view pattern, bool caseless = true);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    std::optional<Match> search(std::string_view text, std::size_t from = 0) const;
    bool contains(std::string_view text) const { return search(text).has_value(); }
    // Non-overlapping matches, left to right.
    std::vector<Match> find_all(std::string_view text) const;
    // Every match replaced by `replacement` taken literally.
    std::string replace_all(std::string_view text, std::string_view replacement) const;
    // The text between matches (as Python's re.split without groups).
    std::vector<std::string> split(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// `text` with every PCRE2 metacharacter escaped, for a literal pattern.
std::string escape(std::string_view text);

}  // namespace ovn::live::rx
