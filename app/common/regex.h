#pragma once

// Regular expressions with the system's conventions: Perl-style syntax over
// UTF-8 text, Unicode-aware (\d any decimal digit, \s any white space, \b
// between word and non-word characters of any script), case-insensitive
// unless CaseSensitive is given, '.' never matching a line break, '$' at the
// very end or before a final line break. A Regex is compiled once and may be
// used from any thread at the same time.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovn {

class Regex {
public:
    enum Flags : unsigned {
        None = 0,
        CaseSensitive = 1u << 0,
        Multiline = 1u << 1,      // ^ and $ at every line
        DotAll = 1u << 2,         // '.' matches line breaks too
        DollarEndOnly = 1u << 3,  // '$' only at the very end, not before a final break
    };

    // Throws std::invalid_argument naming the pattern and the error.
    explicit Regex(std::string_view pattern, unsigned flags = None);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // One match: byte offsets into the searched text; a group that did not
    // take part is npos/npos.
    class Match {
    public:
        size_t start(int group = 0) const { return spans_.at(static_cast<size_t>(group)).first; }
        size_t end(int group = 0) const { return spans_.at(static_cast<size_t>(group)).second; }
        bool has(int group) const {
            return static_cast<size_t>(group) < spans_.size() &&
                   spans_[static_cast<size_t>(group)].first != std::string_view::npos;
        }
        // The group's text, or empty when it did not take part.
        std::string_view group(int group = 0) const;
        int groups() const { return static_cast<int>(spans_.size()) - 1; }

    private:
        friend class Regex;
        std::string_view subject_;
        std::vector<std::pair<size_t, size_t>> spans_;
    };

    // The first match at or after byte `from`, searched (not anchored).
    std::optional<Match> search(std::string_view text, size_t from = 0) const;
    bool found_in(std::string_view text) const { return search(text).has_value(); }
    // Every non-overlapping match, left to right.
    std::vector<Match> find_all(std::string_view text) const;

    // Replaces every match (or the first only) by what `fn` returns.
    std::string replace(std::string_view text, const std::function<std::string(const Match&)>& fn,
                        bool all = true) const;
    // Replaces every match (or the first only) by `literal`.
    std::string replace(std::string_view text, std::string_view literal, bool all = true) const;

    const std::string& pattern() const { return pattern_; }

private:
    struct Code;
    std::string pattern_;
    std::unique_ptr<Code> code_;
};

}  // namespace ovn
