/*
 * Turns HTML that arrives in chunks into the table rows with text and the closed anchors of a
 * page, without building a document tree. Each feed() appends to a buffer and run() scans it: text
 * goes to on_text(), and read_tag() turns a complete tag into on_start() or on_end(), which open,
 * fill and close the current row, cell and anchor. Markup that is still incomplete stays in the
 * buffer for the next chunk. finish() forces the rest through and moves the page out, so a parser
 * serves one page; portal_parse() does both steps for a page held whole.
 */
#include "app/live/portal_html.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "app/live/html_references_p.h"
#include "app/live/live_text_p.h"

namespace ovn::live {
namespace {

// Numeric references in 0x80..0x9F name Windows-1252 characters in practice.
constexpr uint32_t CP1252_C1[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Zero, surrogates and values above 0x10FFFF are not characters and become U+FFFD. For example,
// "&#150;" is 0x96, which picks entry 22 of the table, U+2013.
uint32_t numeric_reference(uint64_t v) {
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return 0xFFFD;
    if (v >= 0x80 && v <= 0x9F)
        return CP1252_C1[v - 0x80];
    return static_cast<uint32_t>(v);
}

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_alnum(char c) {
    return is_alpha(c) || (c >= '0' && c <= '9');
}
bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Appends the characters of the named reference; false for an unknown name.
bool append_named_reference(std::string& out, std::string_view name) {
    const NamedReference* r = find_named_reference(name);
    if (r == nullptr)
        return false;
    append_utf8(out, r->first);
    // Some names stand for two characters; a zero `second` marks those with one.
    if (r->second != 0)
        append_utf8(out, r->second);
    return true;
}

// Decodes the reference starting at text[i] == '&'. Gives the bytes consumed
// (0 when it is no reference) and appends the character.
std::size_t decode_reference(std::string_view t, std::size_t i, std::string& out) {
    std::size_t j = i + 1;
    if (j < t.size() && t[j] == '#') {
        ++j;
        const bool hex = j < t.size() && (t[j] == 'x' || t[j] == 'X');
        if (hex)
            ++j;
        const std::size_t digits_start = j;
        uint64_t v = 0;
        while (j < t.size() && (hex ? is_hex(t[j]) : (t[j] >= '0' && t[j] <= '9'))) {
            const char c = t[j];
            // Letters sort after '9' in ASCII, and `| 0x20` folds them to lower case, so 'F' gives
            // 'f' - 'a' + 10 = 15.
            const uint64_t d = (c <= '9') ? uint64_t(c - '0') : uint64_t((c | 0x20) - 'a' + 10);
            // Once past the last code point the value stops growing, so a long run of digits
            // cannot overflow; it stays out of range and ends as U+FFFD.
            if (v <= 0x10FFFF)
                v = v * (hex ? 16 : 10) + d;
            ++j;
        }
        // "&#" or "&#x" without digits is no reference; the caller then copies the "&" as plain
        // text.
        if (j == digits_start)
            return 0;
        if (j < t.size() && t[j] == ';')
            ++j;
        append_utf8(out, numeric_reference(v));
        return j - i;
    }
    std::size_t k = j;
    while (k < t.size() && is_alnum(t[k]) && k - j < 32)
        ++k;
    if (k == j)
        return 0;
    // With the ";" the whole name must be known: "&amp;" consumes 5 bytes, while an unknown name
    // gives 0 and stays in the text as written.
    if (k < t.size() && t[k] == ';')
        return append_named_reference(out, t.substr(j, k - j)) ? k + 1 - i : 0;
    // Without ";" only the few legacy names browsers still accept, longest first.
    for (std::string_view legacy : {"nbsp", "quot", "copy", "amp", "reg", "lt", "gt"}) {
        // A prefix is enough here: "&ampx" consumes 4 bytes and leaves "x" to be copied as text.
        if (t.substr(j, legacy.size()) == legacy && append_named_reference(out, legacy))
            return 1 + legacy.size();
    }
    return 0;
}

// `prefix` must already be lower case, since only `text` is folded, and `pos` must not lie beyond
// the end of `text`, or the subtraction wraps round.
bool starts_with_ci(std::string_view text, std::size_t pos, std::string_view prefix) {
    if (text.size() - pos < prefix.size())
        return false;
    for (std::size_t k = 0; k < prefix.size(); ++k) {
        if (lower_ascii(text[pos + k]) != prefix[k])
            return false;
    }
    return true;
}

// An anchor in progress. It is shared between the parser and the cell it began in, because either
// of the two may close first.
struct AnchorBuild {
    std::string href;
    std::vector<std::string> pieces;
};

struct CellBuild {
    std::vector<std::string> parts;
    std::vector<std::shared_ptr<AnchorBuild>> anchors;
};

}  // namespace

// One pass from left to right; decoded output is not read again, so "&amp;lt;" becomes "&lt;" and
// not "<".
std::string decode_html_references(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '&') {
            if (const std::size_t n = decode_reference(text, i, out)) {
                i += n;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

// Between steps `text_start` never lies beyond `pos`: the bytes between them are text already
// scanned but not yet passed on.
struct PortalHTMLParser::State {
    std::string buffer;
    std::size_t pos = 0;         // where reading goes on
    std::size_t text_start = 0;  // start of text not yet passed on
    std::string raw_end;         // "</script" or "</style" while inside one

    ParsedPage page;
    // Empty outside a table row; cells are collected only while it is set.
    std::optional<std::vector<PortalCell>> row;
    std::optional<CellBuild> cell;
    std::shared_ptr<AnchorBuild> anchor;

    void on_start(const std::string& tag, const std::optional<std::string>& href) {
        if (tag == "tr") {
            // A new row drops any unfinished one together with its open cell, which is how the
            // inner rows of nested tables win over the outer row.
            row.emplace();
            cell.reset();
        } else if (tag == "td" || tag == "th") {
            if (row)
                cell.emplace();
        } else if (tag == "a") {
            // A new anchor takes the place of one still open. The replaced one never reaches
            // `page.links`, but a cell that holds it still lists it.
            anchor = std::make_shared<AnchorBuild>();
            anchor->href = href.value_or("");
            if (cell)
                cell->anchors.push_back(anchor);
        }
    }

    void on_end(const std::string& tag) {
        if (tag == "a") {
            if (anchor) {
                page.links.push_back({anchor->href, join(anchor->pieces, " ")});
                anchor.reset();
            }
        } else if (tag == "td" || tag == "th") {
            if (row && cell) {
                PortalCell c;
                // For example, "<td>12<br>Jan</td>" yields the parts "12" and "Jan" and the text
                // "12 | Jan".
                c.text = std::string(trim_chars(join(cell->parts, " | "), " "));
                c.parts = std::move(cell->parts);
                // Link texts are copied as they stand when the cell closes; text that an anchor
                // gathers after that shows up only in `page.links`.
                for (const auto& a : cell->anchors)
                    c.links.push_back({a->href, join(a->pieces, " ")});
                row->push_back(std::move(c));
                cell.reset();
            }
        } else if (tag == "tr") {
            if (row) {
                // A row is kept only if at least one cell has text, so spacer rows and rows
                // holding nothing but images disappear.
                bool keep = false;
                for (const auto& c : *row)
                    keep = keep || !c.text.empty();
                if (keep)
                    page.rows.push_back(std::move(*row));
                row.reset();
                cell.reset();
            }
        }
    }

    void on_text(std::string_view raw) {
        // Layout white space between tags is most of a page: skip it cheaply.
        if (raw.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos)
            return;
        std::string piece = norm(decode_html_references(raw));
        if (piece.empty())
            return;
        // The same piece goes to both the open cell and the open anchor, so a link's text is also
        // part of its cell's text.
        if (cell)
            cell->parts.push_back(piece);
        if (anchor)
            anchor->pieces.push_back(std::move(piece));
    }

    // Reads a tag starting at buffer[p] == '<'. Gives the position after it,
    // or npos when the tag is not complete yet.
    std::size_t read_tag(std::size_t p) {
        // The caller makes sure that a byte follows the "<". Nothing but local variables changes
        // until the closing ">" is found, so an incomplete tag can be read again from its start
        // when more has arrived.
        const std::string_view b = buffer;
        const bool closing = b[p + 1] == '/';
        std::size_t i = p + (closing ? 2 : 1);
        const std::size_t name_start = i;
        while (i < b.size() && !is_ascii_space(b[i]) && b[i] != '>' && b[i] != '/')
            ++i;
        std::string name = lower_ascii(b.substr(name_start, i - name_start));
        std::optional<std::string> href;
        bool self_closing = false;
        while (true) {
            while (i < b.size() && (is_ascii_space(b[i]) || (b[i] == '/' && !closing))) {
                if (b[i] == '/')
                    self_closing = true;
                ++i;
            }
            if (i >= b.size())
                return std::string::npos;
            if (b[i] == '>')
                break;
            // A "/" counts as self-closing only if no attribute follows it.
            self_closing = false;
            const std::size_t an = i;
            // A "/" is accepted as the first character of a name so that a stray one inside an end
            // tag is consumed; otherwise the outer loop would never advance.
            while (i < b.size() && !is_ascii_space(b[i]) && b[i] != '>' && b[i] != '=' &&
                   !(b[i] == '/' && i > an))
                ++i;
            const std::string attr = lower_ascii(b.substr(an, i - an));
            while (i < b.size() && is_ascii_space(b[i]))
                ++i;
            std::string value;
            if (i < b.size() && b[i] == '=') {
                ++i;
                while (i < b.size() && is_ascii_space(b[i]))
                    ++i;
                if (i >= b.size())
                    return std::string::npos;
                if (b[i] == '"' || b[i] == '\'') {
                    // A quoted value may contain ">" and blanks, so the tag cannot be cut at the
                    // first ">"; without the closing quote the tag is still incomplete.
                    const auto q = b.find(b[i], i + 1);
                    if (q == std::string_view::npos)
                        return std::string::npos;
                    value = std::string(b.substr(i + 1, q - i - 1));
                    i = q + 1;
                } else {
                    const std::size_t vs = i;
                    // An unquoted value keeps its slashes: "href=a/b>" gives "a/b".
                    while (i < b.size() && !is_ascii_space(b[i]) && b[i] != '>')
                        ++i;
                    value = std::string(b.substr(vs, i - vs));
                }
            }
            if (attr == "href" && !closing)
                href = decode_html_references(value);
        }
        const std::size_t after = i + 1;
        if (closing) {
            on_end(name);
        } else {
            on_start(name, href);
            // A self-closed tag is opened and closed at once, so "<td/>" adds an empty cell and
            // "<script/>" does not switch to raw mode.
            if (self_closing) {
                on_end(name);
            } else if (name == "script" || name == "style") {
                raw_end = "</" + name;
            }
        }
        return after;
    }

    // Consumes what can be read now; with `final` the rest too. Text is passed
    // on only when the markup after it is seen, so a chunk boundary never
    // splits a piece or a character reference.
    void run(bool final) {
        // This view points into `buffer`, which must not change before the erase at the end of the
        // function.
        const std::string_view b = buffer;
        auto flush_text = [&](std::size_t end) {
            if (end > text_start)
                on_text(b.substr(text_start, end - text_start));
            text_start = end;
        };
        while (pos < b.size()) {
            // Inside a script or style, markup means nothing until the matching end tag, so a "<"
            // in the code there opens no tag.
            if (!raw_end.empty()) {
                std::size_t k = pos;
                while ((k = b.find('<', k)) != std::string_view::npos &&
                       !starts_with_ci(b, k, raw_end))
                    ++k;
                if (k == std::string_view::npos) {
                    // Keep a possible partial end tag for the next chunk.
                    const std::size_t keep =
                        b.size() > raw_end.size() ? b.size() - raw_end.size() : 0;
                    // Everything before the kept tail is dropped unread. For "</script" the last 8
                    // bytes stay, enough for an end tag cut at any point.
                    pos = final ? b.size() : std::max(pos, keep);
                    text_start = pos;
                    break;
                }
                raw_end.clear();
                pos = k;  // the end tag is read below as an ordinary tag
                text_start = pos;
                continue;
            }
            const std::size_t lt = b.find('<', pos);
            // A "<" as the last byte cannot be classified yet. The text before it stays pending
            // too, because `text_start` does not move.
            if (lt == std::string_view::npos || lt + 1 >= b.size()) {
                pos = lt == std::string_view::npos ? b.size() : lt;
                break;
            }
            const char n = b[lt + 1];
            std::size_t after = std::string::npos;
            // A comment opener cut to "<!-" by a chunk boundary falls to the next branch, finds no
            // ">" and is tried again as a comment with the next chunk.
            if (b.compare(lt, 4, "<!--") == 0) {
                const auto e = b.find("-->", lt + 4);
                if (e != std::string_view::npos)
                    after = e + 3;
            } else if (n == '!' || n == '?') {
                const auto e = b.find('>', lt + 2);
                if (e != std::string_view::npos)
                    after = e + 1;
            } else if (is_alpha(n) || (n == '/' && lt + 2 < b.size() && is_alpha(b[lt + 2]))) {
                // Text is passed on before the tag takes effect, so it lands in the cell and
                // anchor that were open when it appeared. Even an inline tag such as "<b>"
                // therefore splits text into pieces.
                flush_text(lt);
                after = read_tag(lt);
                if (after != std::string::npos) {
                    pos = after;
                    text_start = pos;
                    continue;
                }
            } else if (!(n == '/' && lt + 2 >= b.size())) {
                // In "a < b" the "<" stays part of the pending text, because only `pos` moves past
                // it.
                pos = lt + 1;  // a lone "<" is text
                continue;
            }
            if (after == std::string::npos) {
                pos = lt;  // incomplete markup: wait for more
                break;
            }
            flush_text(lt);
            pos = after;
            text_start = pos;
        }
        if (final) {
            // An unfinished tag or comment at the very end is read as text.
            if (raw_end.empty())
                flush_text(b.size());
            pos = text_start = b.size();
        }
        // Pending text and incomplete markup move to the front of the buffer, and `pos` keeps its
        // place relative to them, so scanned text is not searched again.
        buffer.erase(0, text_start);
        pos -= text_start;
        text_start = 0;
    }
};

PortalHTMLParser::PortalHTMLParser() : s_(std::make_unique<State>()) {}
PortalHTMLParser::~PortalHTMLParser() = default;

void PortalHTMLParser::feed(std::string_view chunk) {
    s_->buffer.append(chunk);
    s_->run(false);
}

ParsedPage PortalHTMLParser::finish() {
    s_->run(true);
    return std::move(s_->page);
}

ParsedPage portal_parse(std::string_view html) {
    PortalHTMLParser parser;
    parser.feed(html);
    return parser.finish();
}

}  // namespace ovn::live
