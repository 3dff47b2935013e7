// Annexures VIII and X, the bidder's two undertakings: the declaration's
// blanks, the roles that do not apply struck through, the count and the
// LSK table rows, the contact block drawn afresh and the declaration seal.
#include <algorithm>
#include <array>
#include <cstdio>

#include "app/annexures/annexures_p.h"
#include "app/common/text.h"
#include "app/pdfedit/free_space.h"
#include "app/pdfedit/label_blank.h"
#include "app/pdfedit/lsk_table.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/slots.h"
#include "app/pdfedit/text_geometry.h"
#include "app/pdfedit/text_util.h"
#include "app/signatures/placement.h"
#include "app/signatures/signature_draw.h"

namespace ovn::annexures {

using pdfedit::EditSession;
using pdfedit::PdfPage;

namespace {

// Compared with the lower-cased role of the bidder, so the entries must stay lower case. A
// bidder's role that is not among them matches none, and then each role found on the line is
// struck.
constexpr std::array<std::string_view, 4> ROLES = {"owner", "partner", "director", "proprietor"};

void strike_non_applicable_entity_roles(EditSession& session, const PdfPage& page,
                                        const profiles::BidderRecord& firm);

// Pads but does not cut: 3 gives "03", 12 gives "12" and 100 gives "100".
std::string two_digits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// `value` in the blank after the first of `labels` the page prints, up to the
// next printed word, at the label's size (7 to 10.6 points) narrowed to
// `floor` at most; nothing when the blank already holds a value. False when
// the blank has no room. Throws LayoutError when no label is printed.
bool fill_after_label(EditSession& session, const PdfPage& page,
                      const std::vector<std::string>& labels, const std::string& value,
                      double floor) {
    const auto blank = pdfedit::find_label_blank(session, page, labels);
    if (!blank)
        throw pdfedit::LayoutError("Required field anchor not found: " + labels.front() +
                                   ". Manual review required.");
    // A filled blank counts as success, so fill_count() does not raise its error for a count that
    // is already there.
    if (blank->holds_value())
        return true;
    // A label of 12 points gives a value of 10.6, one of 6 points a value of 7. After the clamp
    // the size is at least 7, so the smallest size allowed is 7 in either case.
    const double size = std::clamp(blank->label.size, 7.0, 10.6);
    return pdfedit::fill_label_blank(session, page, *blank, value,
                                     {.size = size, .min_size = std::min(size, 7.0),
                                      .min_hscale = floor});
}

// The declaration's reference, date, roles and firm: the same on both pages,
// each in the leaders after its label, up to the next printed word.
void fill_declaration(EditSession& session, const PdfPage& page, const profiles::BidderRecord& firm,
                      const analysis::RfpRecord& rfp) {
    // A reference with characters beyond U+00FF is left out here, and its blank stays free for
    // stamp_unicode_reference(). The results of the fills in this function are dropped: a blank
    // without room stays empty, while a label that is not printed still throws.
    if (!reference_needs_snippet(rfp.ref_no))
        fill_after_label(session, page, {"RFP Ref. No."}, rfp.ref_no, 0.46);
    fill_after_label(session, page, {"dated"}, rfp.rfp_date, 0.50);
    strike_non_applicable_entity_roles(session, page, firm);
    fill_after_label(session, page,
                     {"Owner/Partner/Director/ Proprietor of", "Owner/Partner/Director/Proprietor of",
                      "Proprietor of"},
                     profiles::annexure_firm_display(firm), 0.42);
}

// A count in the blank after its label, up to the next printed word.
void fill_count(EditSession& session, const PdfPage& page, const std::vector<std::string>& labels,
                const std::string& count) {
    // Unlike the declaration's other values, a count that does not fit stops the fill with an
    // error instead of leaving the blank empty.
    if (!fill_after_label(session, page, labels, count, 0.52))
        throw pdfedit::LayoutError("The blank after \"" + labels.front() +
                                   "\" has no room for the count. Manual review required.");
}

void sign_declaration(EditSession& session, const PdfPage& page,
                      const signatures::SignatureAsset* sig) {
    if (!sig)
        return;
    const signatures::Position at = signatures::annexure_declaration_signature_position(page, *sig);
    // The standard place is a wish: the signature goes to a free position near it, and when there
    // is none the page gets no signature from this step.
    if (const auto spot = signatures::free_signature_position_near(session, page, *sig, at))
        signatures::add_signature(session, page, sig, spot->x, spot->y);
}

// Words of the contact block: the value's lines wrapped to `max_width`
// as the overlay measures its text, a single word always taking a line.
std::vector<std::string> wrap_to_width(std::string_view text, double size, double max_width) {
    std::vector<std::string> out;
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const size_t b = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        // Only blanks were left after the last word. Text made of blanks alone therefore gives no
        // lines, and an empty line of an address takes up no row.
        if (b == i)
            break;
        const std::string word(text.substr(b, i - b));
        const std::string candidate = line.empty() ? word : line + " " + word;
        // The width is measured in bold. The test is skipped while the line is empty, so a word
        // wider than the limit is kept whole on its own line and it is left to the caller to
        // narrow it.
        if (!line.empty() && pdfedit::text_width(candidate, size, true) > max_width) {
            out.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.empty())
        out.push_back(line);
    return out;
}

pdfedit::TextSpan name_anchor(EditSession& session, const PdfPage& page) {
    // Three attempts, from strict to loose: the phrase as an anchor, the phrase on a semantic
    // line, and last a line that reads just "Name". Both kinds of search are made for the "&"
    // spelling before the "and" spelling is tried.
    for (std::string_view phrase : {"Name & Complete Address", "Name and Complete Address"}) {
        if (auto a = pdfedit::anchor_span(session, page, phrase); a.found())
            return a;
        if (auto s = pdfedit::semantic_phrase_span(session, page, phrase))
            return {s->x0, s->x1, s->y, s->size, std::string(phrase)};
    }
    for (const auto& line : pdfedit::semantic_lines(session, page)) {
        std::string key;
        for (char c : norm(line.text))
            if (c != ' ' && c != ':')
                key.push_back(c);
        // Spaces and colons are dropped before comparing, so "Name :" matches, while "Name of
        // Bidder" becomes "nameofbidder" and does not.
        if (lower_ascii(key) != "name" || line.runs.empty())
            continue;
        // The label may be split over several runs: the span covers them from the leftmost start
        // to the rightmost end, at the largest size among them.
        double x0 = line.runs.front().x, x1 = line.runs.front().x1, size = 0;
        for (const auto& r : line.runs) {
            x0 = std::min(x0, r.x);
            x1 = std::max(x1, r.x1);
            size = std::max(size, r.size);
        }
        return {x0, x1, line.y, size, line.text};
    }
    throw pdfedit::LayoutError(
        "Required layout anchor not found: Name & Complete Address. PDF layout needs manual "
        "review; no silent placement was made.");
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_existing_slas(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> rows;
    // The nil words are compared with the whole text. A line "NIL" among real rows is dropped
    // further down instead, because it has one part and a row needs two.
    const std::string whole = upper(norm(text));
    for (std::string_view nil : {"", "NIL", "NONE", "NIL/NONE", "0", "NA", "N/A"})
        if (whole == nil)
            return rows;
    size_t start = 0;
    // With `<=`, a text that ends in a line break gets one more pass over an empty line, which has
    // no parts and adds no row. After the last line `start` is past the size and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        std::vector<std::string> parts;
        std::string part;
        auto flush = [&] {
            std::string n = norm(part);
            // Empty parts are dropped before they are counted, so "A || B" gives the pair A and B.
            if (!n.empty())
                parts.push_back(std::move(n));
            part.clear();
        };
        for (char c : line) {
            if (c == '|' || c == ',' || c == ';')
                flush();
            else
                part.push_back(c);
        }
        flush();
        // The first two parts make the row and further ones are ignored: "A, B, C" gives A and B.
        // A line with a single part is skipped.
        if (parts.size() >= 2)
            rows.emplace_back(parts[0], parts[1]);
        start = end + 1;
    }
    return rows;
}

bool reference_needs_snippet(std::string_view ref) {
    // The limit is the end of Latin-1: "é" (U+00E9) passes, a Devanagari letter such as U+0915
    // does not. An empty reference needs no snippet.
    for (char32_t c : utf8_to_u32(ref))
        if (c > 0xFF)
            return true;
    return false;
}

namespace {

// Strikes through, on the run that prints Owner/Partner/Director/ Proprietor,
// every role but the bidder's own. Nothing when no single run holds the label.
void strike_non_applicable_entity_roles(EditSession& session, const PdfPage& page,
                                        const profiles::BidderRecord& firm) {
    const std::string own = lower_ascii(profiles::entity_role(firm));
    for (const auto& line : pdfedit::semantic_lines(session, page)) {
        // The label is looked for in compacted lower-case text, so that differences in spaces and
        // slashes between the printed forms do not matter.
        const std::string compact = pdfedit::az09_compact(line.text);
        if (compact.find("ownerpartnerdirector") == std::string::npos)
            continue;
        // Each role struck where its letters are printed, measured glyph by
        // glyph on a measured page.
        std::vector<pdfedit::Segment> strokes;
        for (std::string_view role : ROLES) {
            if (role == own)
                continue;
            if (const auto at = pdfedit::phrase_span_in_line(line, role)) {
                // The stroke lies 0.34 of the type size above the baseline, 3.4 points for
                // 10-point type, which takes it through the lower-case letters. A role whose
                // letters are not found on the line gets no stroke.
                const double y = line.y + 0.34 * at->size;
                strokes.push_back({at->x0, y, at->x1, y});
            }
        }
        if (!strokes.empty())
            pdfedit::stroke_lines(session, page, strokes, pdfedit::STRIKE_WIDTH);
        // The first line that holds the label ends the search, whether or not a role was struck on
        // it.
        return;
    }
}

}  // namespace

// Starts from the highest ceiling allowed, lowers it to the bottom of whatever is printed above
// the strip from `x0` to `x1`, then takes off `gap`. With a base of 200, a limit of 50, print
// starting at 240 and a gap of 3, the result is 37.
double free_height_above(EditSession& session, const PdfPage& page, double x0, double x1,
                         double y_base, double max_h, double gap) {
    const double W = pdfedit::page_width(page);
    double lowest = y_base + max_h;
    auto consider = [&](double bx0, double by0, double bx1) {
        if (bx1 < x0 || bx0 > x1)
            return;
        // Print that starts below the base does not lower the ceiling; this keeps the text on the
        // base line itself out of the measure.
        if (by0 >= y_base)
            lowest = std::min(lowest, by0);
    };
    for (const auto& t : pdfedit::text_positions(session, page)) {
        // The width of a text is an estimate, held between 8 points and the page's width. The box
        // is widened by 2 points and lowered for descenders: 10-point text on baseline 300 starts
        // at 294.5.
        const double tw = std::clamp(pdfedit::approx_text_width(t.text, t.size), 8.0, W);
        consider(t.x - 2, t.y - 0.35 * t.size - 2, t.x + tw + 2);
    }
    for (const auto& b : signatures::occupied_object_boxes(session, page))
        consider(b.x0, b.y0, b.x1);
    // The gap comes off even when nothing is printed above: a limit of 50 and a gap of 2 then give
    // 48.
    return std::max(0.0, std::min(max_h, lowest - y_base - gap));
}

// Fills the printed block's own blanks instead of drawing the block again. The returns of false
// stand before the first drawing call, so the caller can go on to redraw_bidder_contact_block()
// with the page as it was.
bool detail::fill_bidder_contact_block_in_place(EditSession& session, const PdfPage& page,
                                        const profiles::BidderRecord& firm,
                                        const signatures::SignatureAsset* sig) {
    // The labels are asked for in the order the block prints them, from top to bottom, and the
    // longer spellings stand before the shorter ones that are contained in them.
    pdfedit::LabelRows rows(session, page);
    const auto caption = rows.next({"Signature of Bidder", "Signature of the Bidder"});
    const auto name = rows.next({"Name & Complete Address", "Name and Complete Address",
                                 "Name & Address", "Name and Address"});
    const auto email = rows.next({"E-Mail Address", "Email Address", "E-Mail", "Email"});
    const auto phone = rows.next({"Telephone No", "Telephone", "Phone No"});
    const auto mobile = rows.next({"Mobile No", "Mobile"});
    // The telephone row may be missing or already filled without giving up the block; the other
    // rows are required, and name, e-mail and mobile must still be blank.
    if (!caption || !name || !email || !mobile || name->holds_value() || email->holds_value() ||
        mobile->holds_value() || name->width() < 60)
        return false;

    // Nine tenths of the label's size within limits: a label of 10 gives 9, one of 8 gives 7.6 and
    // one of 12 gives 9.2.
    const double size = std::clamp(name->label.size * 0.9, 7.6, 9.2);
    const pdfedit::BlankStyle style{.size = size, .min_size = 6.4, .min_hscale = 0.62};
    // The name and address: the name row's blank, then its continuation
    // lines; what does not fit them runs on, compressed, in the last one.
    std::vector<pdfedit::LabelBlank> rooms{*name};
    // The baseline of the e-mail label is passed as the limit, to keep the address out of the next
    // row.
    for (auto& r : pdfedit::continuation_blanks(session, page, *name, email->label.y))
        rooms.push_back(std::move(r));
    if (name->cell) {
        // A bordered cell tall enough for more than one line takes the block
        // in lines from its top rule down.
        const pdfedit::PageBox& cell = *name->cell;
        // With size 9 and a cell from y 100 to 140, the first baseline is 131.3, the step 10.35
        // and the lowest baseline allowed 103.75. That gives lines at 131.3, 120.95 and 110.6. A
        // cell with room for one line keeps the rooms collected above.
        const double step = 1.15 * size;
        const double top_line = cell.y1 - 1.5 - 0.8 * size;
        const double lowest = cell.y0 + 1.5 + 0.25 * size;
        if (top_line - step >= lowest) {
            rooms.clear();
            for (double y = top_line; y >= lowest; y -= step) {
                // Copies the name blank with its cell and edges and changes just the baseline, so
                // the lines share one left edge and one width.
                pdfedit::LabelBlank line = *name;
                line.next_line_y = y;
                rooms.push_back(std::move(line));
            }
        }
    }
    std::vector<std::string> lines;
    const std::string block = profiles::firm_name_address_block(firm);
    size_t at = 0;
    while (at <= block.size()) {
        size_t end = block.find('\n', at);
        if (end == std::string::npos)
            end = block.size();
        // Wrapped to the width of the first room. The other rooms may be narrower, which is why
        // each line is measured against its own room below.
        for (auto& l : wrap_to_width(norm(block.substr(at, end - at)), size, rooms.front().width()))
            lines.push_back(std::move(l));
        at = end + 1;
    }
    // With three rooms and five lines, the first two lines stay and the last three are joined in
    // the third room. There is at least one room at this point, so the subtraction below cannot
    // wrap around.
    if (lines.size() > rooms.size()) {
        std::string rest;
        for (size_t i = rooms.size() - 1; i < lines.size(); ++i)
            rest += (rest.empty() ? "" : " ") + lines[i];
        lines.resize(rooms.size() - 1);
        lines.push_back(rest);
    }
    // Everything is measured before anything is drawn: a block that cannot
    // take the values is redrawn whole instead.
    for (size_t i = 0; i < lines.size(); ++i)
        if (pdfedit::text_width(lines[i], style.min_size, style.bold) * style.min_hscale >
            rooms[i].width())
            return false;
    for (size_t i = 0; i < lines.size(); ++i)
        pdfedit::fill_label_blank(session, page, rooms[i], lines[i], style);
    pdfedit::fill_label_blank(session, page, *email, profiles::field_text(firm, "email"), style);
    // A missing telephone number is written as "NA"; e-mail and mobile are passed on as the
    // profile has them.
    const std::string telephone = norm(profiles::field_text(firm, "telephone"));
    if (phone && !phone->holds_value())
        pdfedit::fill_label_blank(session, page, *phone, telephone.empty() ? "NA" : telephone,
                                  style);
    pdfedit::fill_label_blank(session, page, *mobile, profiles::field_text(firm, "mobile"), style);

    // The signature stands on the caption's blank, as large as the room
    // above it allows; in the nearest free place when there is too little.
    if (sig) {
        // In a bordered cell the picture takes the cell's height, over its
        // bottom rule's clearance; elsewhere it stands on the caption's line.
        const std::optional<pdfedit::PageBox>& cell = caption->cell;
        const double x = cell ? cell->x0 + 2
                         : caption->leaders.empty() ? caption->x0
                                                    : caption->leaders.front().x0;
        const double bottom = cell ? cell->y0 + 1.5 : caption->label.y - 1;
        std::vector<pdfedit::PageBox> above;
        const double cap = caption->label.size;
        for (const auto& b : pdfedit::printed_boxes(session, page)) {
            // Print counts as lying above when it starts at least 0.6 of the caption's size over
            // its baseline: from 206 for a 10-point caption on 200. A box that crosses this height
            // and is more than 15 high and 40 wide is taken as the surrounding cell, and adds a
            // strip one point high at its top.
            if (b.y0 >= caption->label.y + 0.6 * cap) {
                above.push_back(b);
            } else if (b.y1 >= caption->label.y + 0.6 * cap && b.y1 - b.y0 > 1.5 * cap &&
                       b.x1 - b.x0 > 40) {
                // The cell the caption stands in: its top rule is the ceiling.
                above.push_back({b.x0, b.y1 - 0.5, b.x1, b.y1 + 0.5});
            }
        }
        const signatures::SignatureSize full = signatures::signature_size(*sig);
        const double room_w = std::max(0.0, (cell ? cell->x1 - 2 : caption->x1) - x);
        double width = std::min(full.width, room_w);
        // Two points more than the full height are asked for and two are taken off again, so the
        // picture reaches full size only with that clearance above it.
        const double free =
            cell ? cell->y1 - 1.5 - bottom
                 : pdfedit::free_height_above(above, x, x + width, bottom, full.height + 2) - 2;
        // Turns the free height into a width of the same proportions. For a signature of 100 by
        // 47, 30 points of height allow a width of about 64, which passes the limit of 45 below;
        // 20 points allow about 43, and a free place nearby is looked for instead.
        width = std::min(width, free * full.width / full.height);
        if (width >= 0.45 * full.width) {
            signatures::add_signature_with_width(session, page, sig, x, bottom, width);
        } else if (const auto spot = signatures::free_signature_position_near(
                       session, page, *sig, {x, caption->label.y + 1}, caption->label.y - 2)) {
            signatures::add_signature(session, page, sig, spot->x, spot->y);
        }
    }
    return true;
}

namespace {

// The contact block (Signature of Bidder, Name & Complete Address, E-Mail
// Address, Telephone No., Mobile No.) blanked and drawn again with the
// bidder's data, moved down until the signature clears what is printed above
// it. Throws LayoutError when a label is not printed.
void redraw_bidder_contact_block(EditSession& session, const PdfPage& page,
                                 const profiles::BidderRecord& firm,
                                 const signatures::SignatureAsset* sig,
                                 std::optional<double> signature_width = std::nullopt,
                                 double extra_down = 0.0) {
    const double W = pdfedit::page_width(page);
    const auto caption =
        pdfedit::require_anchor_span(session, page, {"Signature of Bidder"}, "Signature of Bidder");
    const pdfedit::TextSpan name = name_anchor(session, page);
    const auto email = pdfedit::require_anchor_span(session, page, {"E-Mail Address", "Email Address"},
                                                    "E-Mail Address");
    const auto mobile =
        pdfedit::require_anchor_span(session, page, {"Mobile No", "Mobile"}, "Mobile No.");
    pdfedit::TextSpan phone = pdfedit::anchor_span(session, page, "Telephone No");
    if (!phone.found())
        phone = pdfedit::anchor_span(session, page, "Telephone");
    if (!phone.found())
        phone = {mobile.x0, mobile.x1, (email.y + mobile.y) / 2, std::min(email.size, mobile.size),
                 "Telephone"};

    double label_x = caption.x0, value_x = caption.x1;
    for (const pdfedit::TextSpan* a : std::array<const pdfedit::TextSpan*, 4>{&name, &email, &mobile, &phone}) {
        label_x = std::min(label_x, a->x0);
        value_x = std::max(value_x, a->x1);
    }
    // The value column starts 6 points after the widest label but at least 190 from the right
    // edge, so values keep 112 points of width after the 78 taken off below.
    value_x = std::min(value_x + 6, W - 190);
    double top = caption.y;
    double bottom = std::max(38.0, mobile.y - 18);
    double shift = 0;

    double width = 0, height = 0;
    if (sig) {
        const signatures::SignatureSize size = signatures::signature_size(*sig);
        width = size.width;
        height = size.height;
        // The given width sets the height by the picture's own proportions. When that height
        // passes the maximum, the height is fixed there and the width worked back from it, so the
        // picture is not distorted.
        if (signature_width) {
            const double aspect = size.width > 0 ? size.height / size.width : 0.4725;
            width = *signature_width;
            height = width * aspect;
            if (height > signatures::STANDARD_SIGNATURE_MAX_HEIGHT) {
                height = signatures::STANDARD_SIGNATURE_MAX_HEIGHT;
                width = aspect > 0 ? height / aspect : width;
            }
        }
    }
    // The signature starts 8 points right of the value column, moved left when it would come
    // closer than 35 to the page's right edge. On a page 595 wide, with the column at 300 and a
    // width of 120, it starts at 308. The clamp then keeps it 8 points inside the page where its
    // width allows.
    double sig_x = std::max(value_x + 3, std::min(W - width - 35, value_x + 8));
    sig_x = std::clamp(sig_x, 8.0, std::max(8.0, W - width - 8));
    if (sig) {
        const double free = free_height_above(session, page, sig_x, sig_x + width, top + 2, height);
        // Moves the block down by the height that is missing, but not so far that its bottom falls
        // below 34. With 47 needed, 30 free and the bottom at 50, the 17 wanted become 16.
        if (free < height)
            shift = std::min(height - free, std::max(0.0, bottom - 34.0));
    }
    if (extra_down != 0)
        shift = std::min(std::max(0.0, bottom - 34), shift + extra_down);

    const double blank_x = std::max(40.0, label_x - 5);
    // Blanks from 24 points above the old caption down to the shifted bottom, so the old print and
    // the block's new place are both cleared. With the caption at 180, the bottom at 60 and a
    // shift of 10, this is a strip 154 high starting at 50. The move of `top` and `bottom` follows
    // it.
    pdfedit::rect_fill(
        session, page,
        {blank_x, bottom - shift, W - 28 - blank_x, caption.y + 24 - (bottom - shift)});
    top -= shift;
    bottom -= shift;

    const double label_size = std::clamp(caption.size * 0.88, 8.2, 9.2);
    const double value_size = std::clamp(label_size, 8.6, 9.2);
    const double value_width = std::max(70.0, W - value_x - 78);
    // The label and its rule are drawn even when the value is empty; the signature row relies on
    // this, as its picture is placed over the rule afterwards.
    auto field_line = [&](double y, std::string_view label, std::string_view value) {
        pdfedit::add_text(session, page, label_x, y, label, {.size = label_size, .bold = false});
        pdfedit::stroke_lines(session, page, {{value_x, y - 2, W - 70, y - 2}},
                              pdfedit::UNDERLINE_WIDTH);
        if (!value.empty())
            pdfedit::add_text_fitted(
                session, page, value_x + 4, y, value,
                {.size = value_size, .max_width = value_width, .min_hscale = 0.52});
    };

    field_line(top, "Signature of Bidder:", "");
    // The same base, 2 points above the caption's line, was used to measure the free height, so
    // the two must change together.
    if (sig)
        signatures::add_signature_with_width(session, page, sig, sig_x, top + 2, width);

    const double name_y = top - 21;
    pdfedit::add_text(session, page, label_x, name_y,
                      "Name & Complete Address:", {.size = label_size, .bold = false});
    const double address_width = std::max(80.0, W - value_x - 78);
    std::vector<std::string> lines;
    std::string block = profiles::firm_name_address_block(firm);
    size_t at = 0;
    while (at <= block.size()) {
        size_t end = block.find('\n', at);
        if (end == std::string::npos)
            end = block.size();
        for (auto& l : wrap_to_width(norm(block.substr(at, end - at)), value_size, address_width))
            lines.push_back(std::move(l));
        at = end + 1;
    }
    // At most five lines are drawn. With seven, the first four stay as they are and the last three
    // are joined in the fifth, where the fitting narrows them.
    if (lines.size() > 5) {
        std::string rest;
        for (size_t i = 4; i < lines.size(); ++i)
            rest += (rest.empty() ? "" : " ") + lines[i];
        lines.resize(4);
        lines.push_back(rest);
    }
    for (size_t i = 0; i < lines.size(); ++i)
        pdfedit::add_text_fitted(
            session, page, value_x + 4, name_y - 10.2 * static_cast<double>(i), lines[i],
            {.size = value_size, .max_width = address_width, .min_hscale = 0.42});

    // The e-mail row keeps 18 points below the name label or 3 more than the address needs,
    // whichever is lower. One address line gives 18 points, five lines give 54.
    const double email_y =
        std::min(name_y - 18, name_y - 10.2 * static_cast<double>(lines.size()) - 3);
    field_line(email_y, "E-Mail Address:", profiles::field_text(firm, "email"));
    std::string telephone = norm(profiles::field_text(firm, "telephone"));
    field_line(email_y - 14, "Telephone No.:", telephone.empty() ? "NA" : telephone);
    field_line(email_y - 28, "Mobile No.:", profiles::field_text(firm, "mobile"));
}

}  // namespace

void fill_annexure_viii(EditSession& session, const PageList& pages, int p8,
                        const profiles::BidderRecord& firm, const analysis::RfpRecord& rfp,
                        const signatures::SignatureAsset* sig, std::string_view existing_slas,
                        bool /*letterhead_required*/) {
    const auto page = detail::output_page(pages, p8);
    // A negative index means that the heading was not found. The error comes before anything is
    // drawn on the page.
    if (p8 < 0 || !page)
        throw pdfedit::LayoutError("ANNEXURE-VIII heading not detected. Manual review required.");
    const double W = pdfedit::page_width(*page);
    const auto rows = parse_existing_slas(existing_slas);

    fill_declaration(session, *page, firm, rfp);
    // The count covers the whole list, while the table below takes its first three rows.
    fill_count(session, *page, {"signed SLA(s) for", "signed SLA for"},
               rows.empty() ? std::string("Nil/None") : two_digits(static_cast<int>(rows.size())));

    const pdfedit::LskTableGeometry g = pdfedit::lsk_table_geometry(session, *page);
    // The district text ends 10 points short of the LSK column, yet is given at least 80 points of
    // width, narrowed by the fitting when it is longer.
    const double district_width = std::max(80.0, g.lx - g.dx - 10);
    // Within the LSK's own cell when the table's rules give it.
    const double lsk_width =
        g.lsk_cell_right && *g.lsk_cell_right > g.lx + 20
            ? *g.lsk_cell_right - g.lx - 4
            : std::max(90.0, W - g.lx - 38);
    if (rows.empty()) {
        pdfedit::add_text(session, *page, g.sx, g.row_y, "NIL", {.size = 7.8});
        pdfedit::add_text_fitted(session, *page, g.dx, g.row_y, "NIL",
                                 {.size = 7.6, .max_width = district_width, .min_hscale = 0.62});
        pdfedit::add_text_fitted(session, *page, g.lx, g.row_y, "NONE",
                                 {.size = 7.6, .max_width = lsk_width, .min_hscale = 0.58});
    }
    for (size_t i = 0; i < rows.size() && i < 3; ++i) {
        // Rows go down the page, and y grows upwards, so the step is subtracted.
        const double y = g.row_y - static_cast<double>(i) * g.row_step;
        pdfedit::add_text(session, *page, g.sx, y, two_digits(static_cast<int>(i) + 1),
                          {.size = 7.8});
        pdfedit::add_text_fitted(session, *page, g.dx, y, rows[i].first,
                                 {.size = 7.6, .max_width = district_width, .min_hscale = 0.62});
        pdfedit::add_text_fitted(session, *page, g.lx, y, rows[i].second,
                                 {.size = 7.6, .max_width = lsk_width, .min_hscale = 0.58});
    }

    // The printed block is filled where it stands when its blanks allow it. Otherwise it is drawn
    // anew with this annexure's signature width and 12 points further down than the signature
    // alone asks for.
    if (!detail::fill_bidder_contact_block_in_place(session, *page, firm, sig))
        redraw_bidder_contact_block(session, *page, firm, sig,
                                    signatures::ANNEXURE_VIII_SIGNATURE_WIDTH, 12.0);
    sign_declaration(session, *page, sig);
}

// Small counts carry the word as well: 2 gives "02 (TWO)", while 12 gives "12". A negative count
// is treated as zero and gives "00 (ZERO)", which also keeps the index into the words in range.
std::string applied_count_text(int count) {
    static constexpr std::array<const char*, 4> WORDS = {"ZERO", "ONE", "TWO", "THREE"};
    if (count < 0)
        count = 0;
    if (count > 3)
        return two_digits(count);
    return two_digits(count) + " (" + WORDS[static_cast<size_t>(count)] + ")";
}

void fill_annexure_x(EditSession& session, const PageList& pages, int p10,
                     const profiles::BidderRecord& firm, const analysis::RfpRecord& rfp,
                     const std::vector<analysis::RfpRecord>& all_same_district,
                     const signatures::SignatureAsset* sig, bool /*letterhead_required*/) {
    const auto page = detail::output_page(pages, p10);
    if (p10 < 0 || !page)
        throw pdfedit::LayoutError("ANNEXURE-X heading not detected. Manual review required.");
    const double W = pdfedit::page_width(*page);
    const int count = static_cast<int>(all_same_district.size());

    fill_declaration(session, *page, firm, rfp);
    fill_count(session, *page, {"have applied for", "applied for"}, applied_count_text(count));

    const pdfedit::LskTableGeometry g = pdfedit::lsk_table_geometry(session, *page);
    // Called before the rows are written, with the full count of applications, although the loop
    // below fills three rows at most.
    pdfedit::ensure_lsk_table_rows(session, *page, g, count);
    const double district_width = std::max(80.0, g.lx - g.dx - 12);
    double cell_left = 0, cell_right = 0;
    if (g.lsk_cell_left && g.lsk_cell_right && *g.lsk_cell_right > *g.lsk_cell_left) {
        cell_left = *g.lsk_cell_left;
        cell_right = *g.lsk_cell_right;
    } else {
        // Unmeasured cell: from the header's own LSK column, so the name
        // cannot run back over the district written left of it.
        cell_left = std::max(0.0, g.lx - 7);
        cell_right = W - 36;
    }
    // Seven points are kept clear on both sides, matching the start of the text at 7 from the
    // cell's left edge. A cell from 300 to 560 gives 246 points; a narrow one is still given 95.
    const double lsk_width = std::max(95.0, cell_right - cell_left - 14);
    for (size_t i = 0; i < all_same_district.size() && i < 3; ++i) {
        const double y = g.row_y - static_cast<double>(i) * g.row_step;
        const analysis::RfpRecord& r = all_same_district[i];
        pdfedit::add_text(session, *page, g.sx, y, two_digits(static_cast<int>(i) + 1),
                          {.size = 7.8});
        pdfedit::add_text_fitted(session, *page, g.dx, y, r.district,
                                 {.size = 7.7, .max_width = district_width, .min_hscale = 0.62});
        pdfedit::add_text_fitted(session, *page, cell_left + 7, y, "LOK SEVA KENDRA " + r.lsk,
                                 {.size = 7.5, .max_width = lsk_width, .min_hscale = 0.52});
    }

    // No width or extra shift is passed, so a redrawn block uses the signature's own size and
    // moves down as far as clearing the print above requires.
    if (!detail::fill_bidder_contact_block_in_place(session, *page, firm, sig))
        redraw_bidder_contact_block(session, *page, firm, sig);
    sign_declaration(session, *page, sig);
}

}  // namespace ovn::annexures
