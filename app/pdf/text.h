#pragma once

// Structured text of one page: characters with their positions and fonts,
// grouped into lines and blocks, plus plain text and search. Coordinates
// are MuPDF's: points, origin at the page's top left, y downward.

#include <string>
#include <string_view>
#include <vector>

#include "app/pdf/handles.h"

namespace ovn::pdf {

struct TextChar {
    char32_t c = 0;
    fz_point origin{};  // baseline start of the glyph
    fz_quad quad{};     // the glyph's box, possibly rotated
    fz_rect bbox{};     // the quad's bounding rectangle
    std::string font;   // font name as MuPDF reports it (subset prefix removed)
    float size = 0;
    bool bold = false;
    bool italic = false;
    int color = 0;  // sRGB 0xRRGGBB
};

struct TextLine {
    fz_rect bbox{};
    fz_point dir{1, 0};  // baseline direction
    int wmode = 0;       // 0 horizontal, 1 vertical
    std::vector<TextChar> chars;
    std::string text() const;  // UTF-8
};

struct TextBlock {
    fz_rect bbox{};
    bool image = false;  // an image block has no lines
    std::vector<TextLine> lines;
};

class TextPage {
public:
    TextPage(fz_context* ctx, StextPagePtr page, int errors)
        : ctx_(ctx), page_(std::move(page)), errors_(errors) {}

    fz_context* ctx() const noexcept { return ctx_; }
    fz_stext_page* get() const noexcept { return page_.get(); }

    // Errors MuPDF recovered from while reading the page's content (broken
    // streams, missing resources); the text may be incomplete when > 0.
    int errors() const noexcept { return errors_; }

    // The page's text: every line's characters, lines joined by one line
    // break, no trailing break. Never throws.
    std::string plain_text() const;

    // Copies of the blocks, lines and characters. Never throws a PdfError.
    std::vector<TextBlock> blocks() const;

    // Every place `needle` occurs (MuPDF's search: case-insensitive,
    // whitespace-tolerant); one quad per hit line part. Throws PdfError.
    std::vector<fz_quad> search(const std::string& needle) const;

private:
    fz_context* ctx_;
    StextPagePtr page_;
    int errors_;
};

}  // namespace ovn::pdf
