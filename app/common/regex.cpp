/*
 * Wraps PCRE2 behind a class that compiles a pattern once and then searches, lists or replaces
 * matches. Finding all matches and replacing both loop over search(), and next_start() moves them
 * forward so that empty matches cannot stall them. Compiled code is only read while matching and
 * each search makes its own match data, which is what lets threads share one Regex. A Match holds
 * a view of the searched text, so that text must outlive it.
 */
#include "app/common/regex.h"

// Must come before the include, as it selects the 8-bit functions and types.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace ovn {

// Defined here to keep PCRE2 out of the header; freeing a null code is harmless, which covers a
// failed compilation.
struct Regex::Code {
    pcre2_code* code = nullptr;
    ~Code() { pcre2_code_free(code); }
};

namespace {

struct MatchData {
    pcre2_match_data* data;
    explicit MatchData(const pcre2_code* code)
        : data(pcre2_match_data_create_from_pattern(code, nullptr)) {
        if (!data)
            throw std::bad_alloc();
    }
    ~MatchData() { pcre2_match_data_free(data); }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
};

struct CompileContext {
    pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
    CompileContext() {
        if (!ctx)
            throw std::bad_alloc();
        // A line break is "\n": '.' stops there and '$' may stand before a final one.
        pcre2_set_newline(ctx, PCRE2_NEWLINE_LF);
    }
    ~CompileContext() { pcre2_compile_context_free(ctx); }
    CompileContext(const CompileContext&) = delete;
    CompileContext& operator=(const CompileContext&) = delete;
};

}  // namespace

Regex::Regex(std::string_view pattern, unsigned flags)
    : pattern_(pattern), code_(std::make_unique<Code>()) {
    // With invalid UTF allowed in the subject, stray bytes simply do not match instead of making
    // the whole search fail.
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    // The flag is inverted: ignoring case is the default.
    if (!(flags & CaseSensitive))
        options |= PCRE2_CASELESS;
    if (flags & Multiline)
        options |= PCRE2_MULTILINE;
    if (flags & DotAll)
        options |= PCRE2_DOTALL;
    if (flags & DollarEndOnly)
        options |= PCRE2_DOLLAR_ENDONLY;
    CompileContext cctx;
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(),
                                options, &error, &offset, cctx.ctx);
    if (!code_->code) {
        PCRE2_UCHAR buf[256];
        pcre2_get_error_message(error, buf, sizeof buf);
        throw std::invalid_argument("bad pattern \"" + pattern_ + "\" at " +
                                    std::to_string(offset) + ": " +
                                    reinterpret_cast<const char*>(buf));
    }
    // JIT is an optimisation only; without it the interpreter runs.
    pcre2_jit_compile(code_->code, PCRE2_JIT_COMPLETE);
}

// Defaulted here, where Code is complete, because unique_ptr needs that to delete it. A moved-from
// Regex has no code and must not search.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::string_view Regex::Match::group(int g) const {
    if (!has(g))
        return {};
    const auto& s = spans_[static_cast<size_t>(g)];
    return subject_.substr(s.first, s.second - s.first);
}

// The whole text is passed with an offset rather than cut, so '^', \b and lookbehind still see
// what precedes `from`.
std::optional<Regex::Match> Regex::search(std::string_view text, size_t from) const {
    // A start equal to the size is allowed, since an empty match can stand at the very end.
    if (from > text.size())
        return std::nullopt;
    MatchData md(code_->code);
    const int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                               from, 0, md.data, nullptr);
    if (rc <= 0)
        return std::nullopt;  // no match, or a resource limit: no match
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.data);
    const uint32_t pairs = pcre2_get_ovector_count(md.data);
    uint32_t groups = 0;
    pcre2_pattern_info(code_->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    Match m;
    m.subject_ = text;
    // rc is one more than the highest group that took part, so later groups are filled in as npos.
    // For "(a)|(b)" on "a", rc is 2 and group 2 becomes npos/npos, keeping groups() at 2.
    for (uint32_t i = 0; i <= groups && i < pairs; ++i) {
        if (i < static_cast<uint32_t>(rc) && ov[2 * i] != PCRE2_UNSET)
            m.spans_.emplace_back(ov[2 * i], ov[2 * i + 1]);
        else
            m.spans_.emplace_back(std::string_view::npos, std::string_view::npos);
    }
    return m;
}

namespace {

// Where the next search starts after a match ending at `e` that began at `s`:
// after an empty match, one whole UTF-8 character further.
size_t next_start(std::string_view text, size_t s, size_t e) {
    if (e > s)
        return e;
    // Continuation bytes are skipped: after an empty match at 0 before a two-byte character, pos
    // goes from 1 to 2.
    size_t pos = e + 1;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
        ++pos;
    return pos;
}

}  // namespace

std::vector<Regex::Match> Regex::find_all(std::string_view text) const {
    std::vector<Match> out;
    size_t pos = 0;
    while (pos <= text.size()) {
        auto m = search(text, pos);
        if (!m)
            break;
        // Taken before the match is moved out. An empty match at the end gives size + 1, which
        // ends the loop.
        pos = next_start(text, m->start(), m->end());
        out.push_back(std::move(*m));
    }
    return out;
}

// `copied` marks the text already output and `pos` the next search start; they differ after an
// empty match. Replacing "x*" by "-" in "ab" gives "-a-b-".
std::string Regex::replace(std::string_view text,
                           const std::function<std::string(const Match&)>& fn, bool all) const {
    std::string out;
    size_t copied = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        auto m = search(text, pos);
        if (!m)
            break;
        out.append(text.substr(copied, m->start() - copied));
        out += fn(*m);
        copied = m->end();
        pos = next_start(text, m->start(), m->end());
        if (!all)
            break;
    }
    out.append(text.substr(copied));
    return out;
}

// The literal is inserted as it stands, so "$1" is not expanded.
std::string Regex::replace(std::string_view text, std::string_view literal, bool all) const {
    return replace(
        text, [&](const Match&) { return std::string(literal); }, all);
}

}  // namespace ovn
