/*
 * Wraps PCRE2 behind a small matching interface. The constructor compiles a pattern once into the
 * hidden Impl, and search runs it from a byte offset and turns the library's offset pairs into a
 * Match. find_all repeats search across the text, and replace_all and split rebuild their results
 * from the gaps between its matches. Matching only reads the compiled code and makes fresh match
 * data per call, so one Regex can serve several threads.
 */
#include "app/live/live_regex.h"

// Must come before pcre2.h, which uses it to map the unsuffixed names to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace ovn::live::rx {
namespace {

struct CodeDeleter {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchDataPtr = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

}  // namespace

struct Regex::Impl {
    CodePtr code;
};

std::string_view Match::group(std::string_view text, std::size_t i) const {
    // An index past the last group and an unset group both give an empty view, just like a group
    // that matched nothing.
    if (i >= groups.size() || groups[i].first == std::string_view::npos)
        return {};
    return text.substr(groups[i].first, groups[i].second);
}

Regex::Regex(std::string_view pattern, bool caseless) : impl_(std::make_unique<Impl>()) {
    // With the last option, malformed UTF-8 in the searched text is tolerated instead of making
    // the match fail with an error.
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (caseless)
        options |= PCRE2_CASELESS;
    int err = 0;
    PCRE2_SIZE offset = 0;
    impl_->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                    options, &err, &offset, nullptr));
    if (!impl_->code) {
        PCRE2_UCHAR buf[256];
        pcre2_get_error_message(err, buf, sizeof buf);
        throw std::invalid_argument("bad pattern " + std::string(pattern) + ": " +
                                    reinterpret_cast<const char*>(buf));
    }
    // The result is not needed: where JIT is unavailable, pcre2_match falls back to the
    // interpreter.
    pcre2_jit_compile(impl_->code.get(), PCRE2_JIT_COMPLETE);
}

Regex::~Regex() = default;

std::optional<Match> Regex::search(std::string_view text, std::size_t from) const {
    if (from > text.size())
        return std::nullopt;
    MatchDataPtr md(pcre2_match_data_create_from_pattern(impl_->code.get(), nullptr));
    if (!md)
        throw std::bad_alloc();
    // The whole text is passed with a start offset, not a cut-off tail, so \b and lookbehind still
    // see what precedes `from`.
    const int rc = pcre2_match(impl_->code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()),
                               text.size(), from, 0, md.get(), nullptr);
    // No match and a matching error both end here as nullopt.
    if (rc < 0)
        return std::nullopt;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
    // The count comes from the pattern, so groups that took no part are listed too and indexes
    // stay stable.
    const uint32_t pairs = pcre2_get_ovector_count(md.get());
    Match m;
    m.groups.reserve(pairs);
    for (uint32_t i = 0; i < pairs; ++i) {
        if (ov[2 * i] == PCRE2_UNSET) {
            m.groups.emplace_back(std::string_view::npos, 0);
        } else {
            m.groups.emplace_back(ov[2 * i], ov[2 * i + 1] - ov[2 * i]);
        }
    }
    return m;
}

std::vector<Match> Regex::find_all(std::string_view text) const {
    std::vector<Match> out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        auto m = search(text, pos);
        if (!m)
            break;
        std::size_t next = m->end();
        // Without this step an empty match would be found at the same place forever. "x*" on "axb"
        // gives matches at 0, 1 (one byte long), 2 and 3; then pos becomes 4 and the loop ends.
        if (m->groups[0].second == 0) {
            // Step over an empty match by one whole character.
            next = m->begin() + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
                ++next;
        }
        out.push_back(std::move(*m));
        pos = next;
    }
    return out;
}

std::string Regex::replace_all(std::string_view text, std::string_view replacement) const {
    std::string out;
    std::size_t last = 0;
    for (const Match& m : find_all(text)) {
        out.append(text.substr(last, m.begin() - last));
        out.append(replacement);
        last = m.end();
    }
    out.append(text.substr(last));
    return out;
}

// N matches give N + 1 parts, empty ones included: "a,,b" split at "," gives "a", "" and "b".
std::vector<std::string> Regex::split(std::string_view text) const {
    std::vector<std::string> out;
    std::size_t last = 0;
    for (const Match& m : find_all(text)) {
        out.emplace_back(text.substr(last, m.begin() - last));
        last = m.end();
    }
    out.emplace_back(text.substr(last));
    return out;
}

std::string escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        // A backslash before ASCII punctuation or a blank means the plain character in PCRE2, so
        // escaping more than strictly needed is harmless.
        if (std::string_view("\\^$.|?*+()[]{}-/#&~ ").find(c) != std::string_view::npos) {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace ovn::live::rx
