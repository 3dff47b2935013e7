/*
 * Turns MuPDF's structured text, a linked list of blocks, lines and characters, into plain
 * strings, self-contained copies or search hits. TextPage walks the lists it owns, and font_name
 * cleans the names that blocks() stores with the characters. What is returned holds no pointers
 * into the MuPDF page, so it can outlive the TextPage.
 */
#include "app/pdf/text.h"

#include <cstring>

#include "app/common/utf8.h"

namespace ovn::pdf {
namespace {

std::string font_name(fz_context* ctx, fz_font* font) {
    if (!font)
        return {};
    const char* name = fz_font_name(ctx, font);
    if (!name)
        return {};
    // Subset fonts are named ABCDEF+Name; callers care about Name.
    const char* plus = std::strchr(name, '+');
    // The position of the plus sign is what counts: "ABCDEF+Arial" becomes "Arial", while
    // "AB+Arial" stays whole.
    if (plus && plus - name == 6)
        name = plus + 1;
    return name;
}

}  // namespace

std::string TextLine::text() const {
    std::string out;
    for (const TextChar& ch : chars)
        append_utf8(out, ch.c);
    return out;
}

std::string TextPage::plain_text() const {
    std::string out;
    // Kept across blocks, so a new block adds the same single break as a new line: lines "a" and
    // "b" followed by a block with "c" give "a\nb\nc".
    bool first_line = true;
    for (fz_stext_block* b = page_->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
            if (!first_line)
                out.push_back('\n');
            first_line = false;
            for (fz_stext_char* ch = l->first_char; ch; ch = ch->next)
                append_utf8(out, static_cast<char32_t>(ch->c));
        }
    }
    return out;
}

std::vector<TextBlock> TextPage::blocks() const {
    std::vector<TextBlock> out;
    for (fz_stext_block* b = page_->first_block; b; b = b->next) {
        TextBlock block;
        block.bbox = b->bbox;
        block.image = b->type == FZ_STEXT_BLOCK_IMAGE;
        if (!block.image) {
            for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
                TextLine line;
                line.bbox = l->bbox;
                line.dir = l->dir;
                line.wmode = l->wmode;
                // Name and style are looked up again only when the font changes, since
                // neighbouring characters usually share one. Starting from null also covers
                // characters without a font: they keep the empty name and plain style.
                fz_font* last_font = nullptr;
                std::string last_name;
                bool bold = false, italic = false;
                for (fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
                    if (ch->font != last_font) {
                        last_font = ch->font;
                        last_name = font_name(ctx_, ch->font);
                        bold = ch->font && fz_font_is_bold(ctx_, ch->font);
                        italic = ch->font && fz_font_is_italic(ctx_, ch->font);
                    }
                    TextChar tc;
                    tc.c = static_cast<char32_t>(ch->c);
                    tc.origin = ch->origin;
                    tc.quad = ch->quad;
                    tc.bbox = fz_rect_from_quad(ch->quad);
                    tc.font = last_name;
                    tc.size = ch->size;
                    tc.bold = bold;
                    tc.italic = italic;
                    tc.color = ch->color;
                    line.chars.push_back(std::move(tc));
                }
                block.lines.push_back(std::move(line));
            }
        }
        out.push_back(std::move(block));
    }
    return out;
}

std::vector<fz_quad> TextPage::search(const std::string& needle) const {
    // MuPDF fills a caller's array; grow it until the hits fit.
    std::vector<fz_quad> hits(64);
    for (;;) {
        // Taken afresh in each round, because resizing may move the array.
        fz_quad* data = hits.data();
        const int max = static_cast<int>(hits.size());
        const int n = call(ctx_, [&](fz_context* c) {
            return fz_search_stext_page(c, page_.get(), needle.c_str(), nullptr, data, max);
        });
        // A full array may mean that hits were cut off, so the search is repeated with four times
        // the room: 64, 256, 1024 and so on. At 65536 it stops and returns what fitted.
        if (n < max || hits.size() >= 65536) {
            hits.resize(static_cast<size_t>(n));
            return hits;
        }
        hits.resize(hits.size() * 4);
    }
}

}  // namespace ovn::pdf
