#include "app/profiles/pattern.h"

#include <stdexcept>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace ovn::profiles {

struct Pattern::Code {
    struct Free {
        void operator()(pcre2_code* c) const { pcre2_code_free(c); }
    };
    std::unique_ptr<pcre2_code, Free> code;
};

namespace {
struct FreeMatchData {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
}  // namespace

bool Match::has(std::size_t g) const {
    return g < spans.size() && spans[g].first != std::string_view::npos;
}

std::string Match::group(std::size_t g) const {
    if (!has(g))
        return {};
    return std::string(subject.substr(spans[g].first, spans[g].second - spans[g].first));
}

Pattern::Pattern(std::string_view pattern, bool caseless) : code_(std::make_unique<Code>()) {
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (caseless)
        options |= PCRE2_CASELESS;
    int err = 0;
    PCRE2_SIZE offset = 0;
    code_->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                    options, &err, &offset, nullptr));
    if (!code_->code) {
        PCRE2_UCHAR buf[256];
        pcre2_get_error_message(err, buf, sizeof buf);
        throw std::invalid_argument("bad pattern \"" + std::string(pattern) +
                                    "\": " + reinterpret_cast<const char*>(buf));
    }
}

Pattern::~Pattern() = default;
Pattern::Pattern(Pattern&&) noexcept = default;
Pattern& Pattern::operator=(Pattern&&) noexcept = default;

std::optional<Match> Pattern::run(std::string_view text, std::size_t start,
                                  unsigned options) const {
    if (start > text.size())
        return std::nullopt;
    std::unique_ptr<pcre2_match_data, FreeMatchData> md(
        pcre2_match_data_create_from_pattern(code_->code.get(), nullptr));
    if (!md)
        return std::nullopt;
    int rc = pcre2_match(code_->code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                         start, options, md.get(), nullptr);
    if (rc <= 0)
        return std::nullopt;
    Match m{text, {}};
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
    uint32_t pairs = pcre2_get_ovector_count(md.get());
    m.spans.reserve(pairs);
    for (uint32_t i = 0; i < pairs; ++i) {
        if (i < static_cast<uint32_t>(rc) && ov[2 * i] != PCRE2_UNSET) {
            m.spans.emplace_back(ov[2 * i], ov[2 * i + 1]);
        } else {
            m.spans.emplace_back(std::string_view::npos, std::string_view::npos);
        }
    }
    return m;
}

std::optional<Match> Pattern::search(std::string_view text, std::size_t start) const {
    return run(text, start, 0);
}

std::optional<Match> Pattern::match_start(std::string_view text) const {
    return run(text, 0, PCRE2_ANCHORED);
}

std::optional<Match> Pattern::full_match(std::string_view text) const {
    return run(text, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
}

std::string Pattern::replace_all(std::string_view text, std::string_view replacement) const {
    std::string out;
    std::size_t pos = 0;
    std::size_t copied = 0;
    while (pos <= text.size()) {
        auto m = search(text, pos);
        if (!m)
            break;
        out.append(text.substr(copied, m->begin() - copied));
        out.append(replacement);
        copied = m->end();
        if (m->end() == m->begin()) {
            // Step over one whole code point after an empty match.
            if (m->end() >= text.size())
                break;
            std::size_t next = m->end() + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
                ++next;
            out.append(text.substr(copied, next - copied));
            copied = next;
            pos = next;
        } else {
            pos = m->end();
        }
    }
    out.append(text.substr(copied < text.size() ? copied : text.size()));
    return out;
}

}  // namespace ovn::profiles
