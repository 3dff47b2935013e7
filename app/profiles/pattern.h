#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Perl-style patterns over UTF-8 text (PCRE2, Unicode classes), matched
// without regard to case unless told otherwise. A compiled pattern may be
// shared between threads; each match uses its own match data.
namespace ovn::profiles {

struct Match {
    std::string_view subject;
    // Byte spans of group 0 (the whole match) and the capture groups;
    // an unset group has both ends at npos.
    std::vector<std::pair<std::size_t, std::size_t>> spans;

    std::size_t begin() const { return spans[0].first; }
    std::size_t end() const { return spans[0].second; }
    bool has(std::size_t group) const;
    // The text of a group, empty when it did not take part.
    std::string group(std::size_t group) const;
};

class Pattern {
public:
    // Throws std::invalid_argument when the pattern does not compile.
    explicit Pattern(std::string_view pattern, bool caseless = true);
    ~Pattern();
    Pattern(Pattern&&) noexcept;
    Pattern& operator=(Pattern&&) noexcept;

    // First match starting at or after byte `start`.
    std::optional<Match> search(std::string_view text, std::size_t start = 0) const;
    // A match that begins at the start of the text.
    std::optional<Match> match_start(std::string_view text) const;
    // A match that covers the whole text.
    std::optional<Match> full_match(std::string_view text) const;
    bool contains(std::string_view text) const { return search(text).has_value(); }
    // Every match replaced by `replacement`, taken literally.
    std::string replace_all(std::string_view text, std::string_view replacement) const;

private:
    std::optional<Match> run(std::string_view text, std::size_t start, unsigned options) const;
    struct Code;
    std::unique_ptr<Code> code_;
};

}  // namespace ovn::profiles
