// Annexure II: details of LSK and bidder.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "app/annexures/annexure_ii_p.h"
#include "app/annexures/annexures_p.h"
#include "app/common/text.h"
#include "app/pdf/context.h"
#include "app/pdfedit/label_blank.h"
#include "app/pdfedit/measured_page.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/slots.h"
#include "app/pdfedit/text_geometry.h"
#include "app/pdfedit/text_util.h"
#include "app/profiles/formatting.h"
#include "app/signatures/placement.h"
#include "app/signatures/signature_draw.h"

namespace ovn::annexures {

using pdfedit::EditSession;
using pdfedit::LayoutError;
using pdfedit::PdfPage;

namespace detail {

namespace {

// Accepts just the two-character bullets "a)" to "h)", the rows printed above row i). Row i) and
// the letters after it fail the range test, so they cannot influence the margins measured from
// these rows.
bool is_row_bullet(std::string_view text) {
    return text.size() == 2 && text[0] >= 'a' && text[0] <= 'h' && text[1] == ')';
}

// Takes its own copy because it sorts. The list must not be empty: the element at size / 2 is read
// unchecked. With an even count this is the upper of the two middle values, so {70, 72} gives 72,
// a position really measured rather than an average.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

// Measures where this page prints its row letters and its row text, using the lettered rows above
// iy, so that redrawn rows line up with them. It falls back to the native constants when the page
// cannot be measured, when reading its words fails, or when no bullet stands above row i). Medians
// keep one oddly placed row from shifting the columns.
Margins annexure_ii_native_margins(EditSession& session, const PdfPage& page, double iy) {
    pdfedit::MeasuredPage* mp = session.measured_page(page);
    if (!mp) {
        return {NATIVE_LABEL_X, NATIVE_TEXT_X};
    }
    std::vector<pdfedit::MeasuredWord> words;
    try {
        words = mp->words();
    } catch (const pdf::PdfError&) {
        return {NATIVE_LABEL_X, NATIVE_TEXT_X};
    }
    const double H = mp->height();
    std::map<long, std::vector<const pdfedit::MeasuredWord*>> groups;  // bottom, in tenths
    for (const auto& w : words) {
        // Word boxes measure y downwards from the top of the page, while iy counts upwards from
        // the bottom, so the box's lower edge is flipped before the two are compared. The margin
        // of 2 keeps words on row i)'s own line out.
        const double bottom = H - w.box.y1;
        if (bottom > iy + 2.0 && is_row_bullet(w.text)) {
            // Rounding to tenths of a point puts bullets of one line under one key: bottoms of
            // 512.34 and 512.31 both become 5123. The groups hold pointers into words, so that
            // vector must not change while they are in use.
            groups[std::lround(bottom * 10)].push_back(&w);
        }
    }
    if (groups.empty()) {
        return {NATIVE_LABEL_X, NATIVE_TEXT_X};
    }
    std::vector<double> bullets, starts;
    for (const auto& [key, group] : groups) {
        // When several bullets share a line, the leftmost is taken as the row letter; one further
        // right could belong to a second column or to running text.
        const pdfedit::MeasuredWord* bullet = *std::min_element(
            group.begin(), group.end(),
            [](const auto* a, const auto* b) { return a->box.x0 < b->box.x0; });
        bullets.push_back(bullet->box.x0);
        const double bottom = static_cast<double>(key) / 10;
        std::optional<double> start;
        for (const auto& w : words) {
            // The row's text starts at the nearest word right of the bullet on about the same
            // line. The tolerance of 1.5 absorbs the rounding of the key and small differences
            // between the box bottoms of a bullet and its text.
            if (std::fabs((H - w.box.y1) - bottom) <= 1.5 && w.box.x0 > bullet->box.x1 + 0.5 &&
                (!start || w.box.x0 < *start)) {
                start = w.box.x0;
            }
        }
        if (start) {
            starts.push_back(*start);
        }
    }
    const double labelx = median(bullets);
    // If bullets were found but no text beside them, the text column is set 21 points right of the
    // bullets: bullets at 72 give text at 93.
    return {labelx, starts.empty() ? labelx + 21.0 : median(starts)};
}

}  // namespace detail

namespace {

// The white rectangle that clears the lower part: from just above row i)
// down past the note, from x = 65 to 565, reaching further left when the
// page's own bullets stand left of 70 (their printed rows would otherwise
// show beside the drawn ones).
struct Clearing {
    // These defaults match what clearing_at computes for a page whose bullets stand at 70 or
    // further right; only y depends on the page there.
    double x = 65, y = 0, w = 500, h = 442;
};
// The top edge lies at iy - 432.8 + 442 = iy + 9.2, just over row i)'s text. The right edge stays
// at 565 whatever the left one does: bullets at 60 give left 55 and width 510, bullets at 72 give
// left 65 and width 500.
Clearing clearing_at(double iy, double labelx) {
    const double left = std::min(65.0, labelx - 5);
    return {left, iy - 432.8, 565 - left, 442};
}

const char* const ROW_I_LABEL =
    "Entity Registration Certificate (attach certified copy of registration): <Number> <Date>";
const char* const P_LINES[3] = {
    "Self-attested copy of Memorandum and Articles of Association in case of a corporate body or",
    "Partnership Deed in case of a firm or Copy of Memorandum and Rules in case of Society or MoU",
    "in case of association of persons."};
const char* const NOTE_LINES[2] = {
    "Bidder may be an Individual/Company/Firm/MSME/Society.",
    "The PAN/GST/MSME/NSIC certificate must be registered/issued of an older date than the RFP "
    "published date."};

// One lettered row of the redraw. Offsets count downwards from iy - joff, where joff is the room
// taken by row i) and its registration lines. A null key marks a row whose value is worked out in
// draw_lower_part instead of being read from a single field.
struct LowerRow {
    const char* letter;
    double offset;  // below iy, after joff
    const char* label;
    double value_x;  // before dx
    const char* key;
};

const LowerRow PERSON_ROWS[] = {
    {"j)", 0, "Name of Authorized Signatory of Bidder", 280, nullptr},
    {"k)", 15, "Father's Name", 235, "father_name"},
    {"l)", 30, "Date of Birth (DD/MM/YYYY)", 240, "dob"},
    {"m)", 45, "PAN Card (in case of individual / firm):", 275, "pan"},
    {"n)", 60, "Aadhar Card Number:", 205, "aadhaar"},
    {"o)", 75, "GST number (in case of firm / company)", 275, nullptr},
};

// One row of the indented address block, with offsets on the same scale as LowerRow. Rows h) and
// i) of that block are missing from the table because the full address runs over several lines and
// breaks the even step of 15.
struct SubRow {
    const char* letter;
    double offset;
    const char* label;
    const char* key;
};

const SubRow ADDRESS_ROWS[] = {
    {"a)", 160, "State", "state"},       {"b)", 175, "Division", "division"},
    {"c)", 190, "District", "district"}, {"d)", 205, "Tehsil", "tehsil"},
    {"e)", 220, "Block", "block"},       {"f)", 235, "Locality", "locality"},
    {"g)", 250, "Gram Panchayat", "gram_panchayat"},
};

// Words that the lower part of an Annexure II prints in one district's
// wording or another, beyond those the redraw itself prints: clearing them
// loses nothing the redraw does not put back.
const char* const LOWER_PART_WORDING[] = {
    "authorised", "aadhaar", "aadhar", "adhar", "card", "no", "number", "gstin", "registration",
    "certificate", "certificates", "copy", "copies", "attach", "attached", "enclose", "enclosed",
    "attested", "self", "certified", "signatory", "husband", "spouse", "dob", "birth", "firm",
    "company", "individual", "proprietor", "proprietorship", "partnership", "deed", "society",
    "rules", "memorandum", "articles", "association", "aop", "mou", "persons", "person", "body",
    "corporate", "village", "ward", "city", "town", "post", "pincode", "code", "house", "street",
    "colony", "mohalla", "permanent", "present", "residential", "correspondence", "details",
    "detail", "particulars", "nsic", "udyam", "udyog", "shop", "establishment",
    "gumasta", "tin", "vat", "yyyy", "dd", "mm", "optional", "applicable", "if", "any", "is",
    "are", "as", "per", "on", "at", "from", "by", "its", "their", "his", "her", "mr", "mrs", "ms",
    "shri", "smt", "sh", "kumari", "son", "daughter", "wife", "attachment", "proof", "id", "mobile",
    "email", "mail", "telephone", "phone", "contact", "nos", "sr", "s"};

// Collects the tokens a cleared page may lose. Labels are split by the same tokenizer that
// restored_by_redraw applies to page words, so both sides compare alike. The entries of
// LOWER_PART_WORDING go in unsplit, so each must already be a single token in the form the
// tokenizer yields.
std::set<std::string> lower_part_vocabulary() {
    std::set<std::string> v;
    auto add = [&](std::string_view text) {
        for (auto& t : pdfedit::az09_tokens(text))
            v.insert(t);
    };
    add(ROW_I_LABEL);
    for (const char* l : P_LINES)
        add(l);
    for (const char* l : NOTE_LINES)
        add(l);
    // Covers wording that draw_lower_part writes from literals rather than from the tables. Text
    // added there as a literal belongs here too, otherwise a page printing the same word is
    // refused.
    add("Note: - Address of the Authorized Signatory of the Bidder. Full Address Pin Code");
    for (const auto& r : PERSON_ROWS)
        add(r.label);
    for (const auto& r : ADDRESS_ROWS)
        add(r.label);
    for (const char* w : LOWER_PART_WORDING)
        v.insert(w);
    return v;
}

// A word the redraw puts back: its letters and digits are the drawn
// wording's, a row letter, a roman numeral or a short serial number.
bool restored_by_redraw(std::string_view word, const std::set<std::string>& vocabulary) {
    static const std::set<std::string> numerals = {"i",  "ii",  "iii", "iv", "v",  "vi", "vii",
                                                   "viii", "ix", "x",  "xi", "xii", "xiii", "xiv",
                                                   "xv", "xvi", "xvii"};
    bool other_script = false;
    for (char32_t c : utf8_to_u32(word)) {
        // The wording the redraw prints has no letters or digits outside ASCII, so a word with
        // even one of them cannot come back and is rejected before its tokens are looked at.
        if (pdfedit::is_alnum_cp(c) && !pdfedit::is_ascii_alnum(c)) {
            other_script = true;
        }
    }
    if (other_script) {
        return false;
    }
    for (const auto& t : pdfedit::az09_tokens(word)) {
        // Up to two digits count as a serial number, so "12" passes, while "2024" is in neither
        // the numerals nor the vocabulary and makes the word count as lost.
        const bool serial = t.size() <= 2 && std::all_of(t.begin(), t.end(), [](char c) {
                                return c >= '0' && c <= '9';
                            });
        const bool letter = t.size() == 1;
        if (!serial && !letter && !numerals.count(t) && !vocabulary.count(t)) {
            return false;
        }
    }
    return true;
}

// Fails when the clearing would erase printed words the redraw does not
// draw again (a footer, a caption, a note of the district's own).
void require_restorable(EditSession& s, const PdfPage& page, const Clearing& c) {
    static const std::set<std::string> vocabulary = lower_part_vocabulary();
    std::vector<detail::Word> lost;
    for (auto& w : detail::words_in_box(detail::page_words(s, page), c.x, c.y, c.x + c.w,
                                        c.y + c.h)) {
        // A word the edge of the clearing cuts would show in part; one inside
        // it is gone unless the redraw prints it again.
        const bool inside = w.left >= c.x - 0.5 && w.right <= c.x + c.w + 0.5;
        if (!inside || !restored_by_redraw(w.text, vocabulary)) {
            lost.push_back(std::move(w));
        }
    }
    if (!lost.empty()) {
        throw LayoutError(
            "ANNEXURE-II lower part holds printed text that would be erased and not drawn again: " +
            detail::quoted_words(lost) + ". Manual review required.");
    }
}

// Row i)'s baseline: the label in one run, else pieced together from runs
// split word by word or letter by letter.
double row_i_baseline(EditSession& s, const PdfPage& page) {
    const auto span = pdfedit::anchor_span(s, page, "Entity Registration Certificate");
    if (span.found()) {
        return span.y;
    }
    if (const auto split = pdfedit::semantic_phrase_span(s, page, "Entity Registration Certificate")) {
        return split->y;
    }
    throw LayoutError(
        "ANNEXURE-II \"Entity Registration Certificate\" row not found; the lower part was not "
        "redrawn. Manual review required.");
}

// Returns at most three lines, none of them empty. The limit matters to the redraw, which moves
// all later rows down by 11.5 for each line: with three, the last note line sits at iy - 54.5 -
// 360 = iy - 414.5, still inside the clearing that ends at iy - 432.8.
std::vector<std::string> registration_lines(const profiles::BidderRecord& firm) {
    std::vector<std::string> lines;
    const std::string manual_no = norm(profiles::field_text(firm, "entity_reg_manual_no"));
    if (!manual_no.empty()) {
        // The certificate number entered by hand comes first.
        // In the form of the other registration lines: "MSME-<no> Dt.<date>".
        const std::string date =
            profiles::normalize_date(profiles::field_text(firm, "entity_reg_manual_date"));
        lines.push_back("ENTITY REG-" + manual_no + (date.empty() ? "" : " Dt." + date));
    }
    const std::string regs = profiles::format_entity_regs(profiles::field_text(firm, "entity_regs"));
    size_t start = 0;
    // Splits on line breaks. Using <= lets the piece after the last break be handled too, and
    // start = end + 1 then moves past the size and ends the loop: "A\nB" is cut at 1 and 3, with
    // start going 0, 2, 4. An empty text gives one empty piece, which is dropped.
    while (start <= regs.size() && lines.size() < 3) {
        size_t end = regs.find('\n', start);
        if (end == std::string::npos)
            end = regs.size();
        const std::string line = norm(std::string_view(regs).substr(start, end - start));
        // The comparison is with the first line only, which keeps a certificate entered by hand
        // from appearing again when the stored registrations hold the identical line.
        if (!line.empty() && (lines.empty() || line != lines.front())) {
            lines.push_back(line);
        }
        start = end + 1;
    }
    return lines;
}

using pdfedit::BlankStyle;
using pdfedit::LabelBand;
using pdfedit::LabelBlank;

// Writes the value into its row's blank unless the row already shows one.
void fill_row(EditSession& s, const PdfPage& page, const std::optional<LabelBlank>& row,
              const std::string& value, double size) {
    if (!row || row->holds_value() || norm(value).empty()) {
        return;
    }
    // The text follows the label's size but stays between 7 and the size asked for: with 8.7
    // requested, a label of 8 gives 8, a label of 6 gives 7 and a label of 10 gives 8.7.
    const BlankStyle style{.size = std::min(size, std::max(7.0, row->label.size))};
    if (!pdfedit::fill_label_blank(s, page, *row, value, style))
        throw LayoutError("ANNEXURE-II has no room for the bidder's \"" + norm(value).substr(0, 40) +
                          "\" beside its label on this RFP page. Manual review required.");
}

void fill_upper_rows(EditSession& s, const PdfPage& page, const profiles::BidderRecord& firm,
                     const analysis::RfpRecord& rfp, double iy) {
    const std::string lsk = norm(rfp.lsk);
    const std::string telephone = norm(profiles::field_text(firm, "telephone"));
    struct Row {
        std::vector<std::string> labels;
        std::string value;
        double size;
    };
    // Each row lists alternative wordings of its label, and all rows are requested in this order
    // from one cursor, so the order should follow the printed form. A missing LSK name leaves its
    // row blank, while a missing telephone is written as "NA".
    const Row rows[] = {
        {{"LSK Name"}, lsk.empty() ? std::string() : "LOK SEVA KENDRA " + lsk, 8.7},
        {{"LSK District"}, rfp.district, 8.7},
        {{"Name of Entity/ Bidder", "Name of Entity", "Name of Bidder"},
         profiles::bidder_name(firm), 8.7},
        {{"Address"}, profiles::field_text(firm, "address"), 7.8},
        {{"E-mail Address", "E-mail", "Email"}, profiles::field_text(firm, "email"), 8.4},
        {{"Telephone no", "Telephone"}, telephone.empty() ? "NA" : telephone, 8.4},
        {{"Mobile no", "Mobile"}, profiles::field_text(firm, "mobile"), 8.5},
        {{"Fax no", "Fax"}, "NA", 8.4},
    };
    // The lower bound keeps the search above row i), where labels such as "Address" and "District"
    // occur a second time for the signatory.
    pdfedit::LabelRows rows_above_i(s, page, {.bottom = iy + 2});
    for (const Row& row : rows) {
        fill_row(s, page, rows_above_i.next(row.labels), row.value, row.size);
    }
}

// "NOT APPLICABLE" is given only when the constitution mentions an individual and no GSTIN is
// recorded. Any other bidder without a GSTIN gets an empty text, which leaves the row blank. The
// test reads the constitution field, not bidder_type.
std::string gst_value(const profiles::BidderRecord& firm) {
    const std::string gstin = norm(profiles::field_text(firm, "gstin"));
    const bool individual_constitution =
        upper(norm(profiles::field_text(firm, "constitution"))).find("INDIVIDUAL") !=
        std::string::npos;
    return individual_constitution && gstin.empty() ? "NOT APPLICABLE" : gstin;
}

std::string joined(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (const auto& p : parts) {
        out += (out.empty() ? "" : std::string(sep)) + p;
    }
    return out;
}

// Row i): the registrations on the leader lines the page prints under it,
// "ATTACHED" in the row's own room; without such lines, everything the
// row's own room can take: every registration, else the first, else only
// that they are attached.
void fill_registration_row(EditSession& s, const PdfPage& page, const LabelBlank& row,
                           double next_row_y, const profiles::BidderRecord& firm) {
    if (row.holds_value()) {
        return;
    }
    const BlankStyle style{.size = std::min(8.5, std::max(7.0, row.label.size)),
                           .min_size = 6.0,
                           .min_hscale = 0.6};
    const std::vector<LabelBlank> below = pdfedit::continuation_blanks(s, page, row, next_row_y);
    // An individual has no registration to list, so "NA" goes in the row's own room, or on the
    // first leader line if it does not fit there.
    if (profiles::bidder_type(firm) == "Individual") {
        if (!pdfedit::fill_label_blank(s, page, row, "NA", style) && !below.empty()) {
            pdfedit::fill_label_blank(s, page, below.front(), "NA", style);
        }
        return;
    }
    const std::vector<std::string> regs = registration_lines(firm);
    if (!below.empty() && !regs.empty()) {
        pdfedit::fill_label_blank(s, page, row, "ATTACHED", style);
        // More registrations than lines: the last line takes the rest.
        for (size_t i = 0; i < below.size() && i < regs.size(); ++i) {
            // Each line takes one registration except the last, which takes all that remain. With
            // two lines and three registrations, the first line shows number one and the second
            // shows numbers two and three joined by a comma.
            std::vector<std::string> rest(regs.begin() + static_cast<long>(i),
                                          i + 1 == below.size() ? regs.end()
                                                                : regs.begin() + static_cast<long>(i) + 1);
            pdfedit::fill_label_blank(s, page, below[i], joined(rest, ", "), style);
        }
        return;
    }
    std::vector<std::string> tries;
    if (!regs.empty()) {
        tries.push_back(joined(regs, ", ") + " (ATTACHED)");
        tries.push_back(regs.front() + " (ATTACHED)");
    }
    tries.push_back("ATTACHED");
    // A shorter text at a size that reads before a longer one squeezed.
    for (size_t i = 0; i < tries.size(); ++i) {
        BlankStyle try_style = style;
        // Only the final candidate, the bare "ATTACHED", gets smallest_last set; the earlier ones
        // leave room for a shorter text to be tried instead.
        try_style.smallest_last = i + 1 == tries.size();
        if (pdfedit::fill_label_blank(s, page, row, tries[i], try_style)) {
            return;
        }
    }
}

// The lower part filled beside the labels the page prints, when it prints
// enough of them in order; false when it does not (nothing drawn then).
bool fill_lower_part_in_place(EditSession& s, const PdfPage& page,
                              const profiles::BidderRecord& firm, double iy) {
    pdfedit::LabelRows cursor(s, page);
    cursor.next({"Entity Registration Certificate"});  // sets the band below it
    // Row i) is looked up separately in a narrow band of 2 points either side of iy, so the blank
    // found belongs to the same line that row_i_baseline returned.
    const auto row_i = pdfedit::find_label_blank(
        s, page, {"Entity Registration Certificate"}, {.bottom = iy - 2, .top = iy + 2});
    struct Row {
        std::vector<std::string> labels;
        std::string value;
    };
    const std::string type = profiles::bidder_type(firm);
    const Row person[] = {
        {{"Name of Authorized Signatory", "Name of Authorised Signatory",
          "Name of the Authorized Signatory", "Name of the Authorised Signatory"},
         profiles::authorized_person(firm)},
        {{"Father's Name", "Father / Husband", "Father/Husband", "Father"},
         profiles::field_text(firm, "father_name")},
        {{"Date of Birth"}, profiles::field_text(firm, "dob")},
        {{"PAN Card", "PAN No", "PAN Number"}, profiles::field_text(firm, "pan")},
        {{"Aadhar Card", "Aadhaar Card", "Aadhar No", "Aadhaar No", "Aadhar", "Aadhaar"},
         profiles::field_text(firm, "aadhaar")},
        {{"GST number", "GST No", "GSTIN"}, gst_value(firm)},
        {{"association of persons"},
         type == "Individual" || type == "Proprietorship" ? "NOT APPLICABLE" : "ATTACHED"},
    };
    std::vector<std::optional<LabelBlank>> person_rows;
    int person_found = 0;
    for (const Row& row : person) {
        person_rows.push_back(cursor.next(row.labels));
        person_found += person_rows.back().has_value();
    }
    // The result is dropped on purpose: the call moves the cursor to the address heading so that
    // "State", "District" and the rest are looked for below it.
    cursor.next({"Address of the Authorized Signatory", "Address of the Authorised Signatory",
                 "Address of Authorized Signatory", "Address of Authorised Signatory"});
    const Row address[] = {
        {{"State"}, profiles::field_text(firm, "state")},
        {{"Division"}, profiles::field_text(firm, "division")},
        {{"District"}, profiles::field_text(firm, "district")},
        {{"Tehsil"}, profiles::field_text(firm, "tehsil")},
        {{"Block"}, profiles::field_text(firm, "block")},
        {{"Locality"}, profiles::field_text(firm, "locality")},
        {{"Gram Panchayat"}, profiles::field_text(firm, "gram_panchayat")},
        {{"Full Address"}, profiles::field_text(firm, "address")},
        {{"Pin Code", "Pincode", "PIN No"}, profiles::field_text(firm, "pin")},
    };
    std::vector<std::optional<LabelBlank>> address_rows;
    int address_found = 0;
    for (const Row& row : address) {
        address_rows.push_back(cursor.next(row.labels));
        address_found += address_rows.back().has_value();
    }
    // Row i) is required, with at least five of the seven person rows and six of the nine address
    // rows. This tolerates a district leaving out a row or two, and fill_row later skips the ones
    // not found.
    if (!row_i || person_found < 5 || address_found < 6) {
        return false;
    }
    // If the signatory's name row was not found, 40 points below row i) stands in as the limit for
    // its leader lines.
    const double next_row_y = person_rows.front() ? person_rows.front()->label.y : iy - 40;
    fill_registration_row(s, page, *row_i, next_row_y, firm);
    for (size_t i = 0; i < person_rows.size(); ++i) {
        fill_row(s, page, person_rows[i], person[i].value, 8.5);
    }
    for (size_t i = 0; i < address_rows.size(); ++i) {
        fill_row(s, page, address_rows[i], address[i].value, 8.2);
    }
    return true;
}

// Draws rows i) to q), the address block and the note at fixed steps below iy, on an area the
// caller has already cleared. Columns follow the measured margins, while the note and row i)'s
// "ATTACHED" keep fixed x positions.
void draw_lower_part(EditSession& s, const PdfPage& page, const profiles::BidderRecord& firm,
                     double iy, const detail::Margins& m) {
    const bool individual = profiles::bidder_type(firm) == "Individual";
    const double dx = m.textx - detail::NATIVE_TEXT_X;
    const double sub_bullet = m.labelx + 53.6;
    const double sub_text = m.textx + 50.6;
    // The address block's columns are laid out for sub-row text at 144, which means textx at 93.4.
    // With textx at 100 the shift is 6.6, so the dash moves from 220 to 226.6 and the underlines
    // move with it.
    const double dx_sub = sub_text - 144.0;
    auto label = [&](double x, double y, std::string_view text, double size) {
        pdfedit::add_text(s, page, x, y, text, {.size = size, .bold = false});
    };
    auto value = [&](double x, double y, std::string_view text, double size) {
        pdfedit::add_text(s, page, x, y, norm(text), {.size = size});
    };
    // A value column never starts inside its own label.
    auto value_x = [&](double x, std::string_view text, double size) {
        // For example, with textx at 93.4 a label 190 wide ends at 283.4, so a column meant for
        // 280 is pushed to 289.4.
        return std::max(x, m.textx + pdfedit::text_width(text, size, false) + 6);
    };

    label(m.labelx, iy, "i)", 9.8);
    label(m.textx, iy, ROW_I_LABEL, 9.4);
    value(474.5, iy, individual ? "NA" : "ATTACHED", 8.8);
    const std::vector<std::string> regs =
        individual ? std::vector<std::string>{} : registration_lines(firm);
    for (size_t i = 0; i < regs.size(); ++i) {
        value(96 + dx, iy - 17.8 - 11.5 * static_cast<double>(i), regs[i], 7.8);
    }
    // The last registration line and row j) stay 13.7 apart whatever their number: one line sits
    // at 17.8 with j) at 31.5 below iy, three end at 40.8 with j) at 54.5. An individual has no
    // such lines, so the rows close up to 15.
    const double joff = individual ? 15.0 : 20.0 + 11.5 * static_cast<double>(regs.size());

    for (const LowerRow& row : PERSON_ROWS) {
        const double y = iy - joff - row.offset;
        label(m.labelx, y, row.letter, 9.8);
        label(m.textx, y, row.label, 9.8);
        std::string v;
        if (row.key) {
            v = profiles::field_text(firm, row.key);
        } else if (std::string_view(row.letter) == "j)") {
            v = profiles::authorized_person(firm);
        } else {
            // Same rule as gst_value, so a redrawn page and one filled in place show the same GST
            // text; a change to one must be made in the other.
            const std::string gstin = norm(profiles::field_text(firm, "gstin"));
            const bool individual_constitution =
                upper(norm(profiles::field_text(firm, "constitution"))).find("INDIVIDUAL") !=
                std::string::npos;
            v = individual_constitution && gstin.empty() ? "NOT APPLICABLE" : gstin;
        }
        value(value_x(row.value_x + dx, row.label, 9.8), y, v, 8.5);
    }
    label(m.labelx, iy - joff - 90, "p)", 9.8);
    for (int i = 0; i < 3; ++i) {
        label(m.textx, iy - joff - 90 - (i == 0 ? 0 : i == 1 ? 14 : 28), P_LINES[i], 9.2);
    }
    const std::string type = profiles::bidder_type(firm);
    // Offset 118 is 90 + 28, the baseline of the third line of row p), so the answer stands after
    // the end of the sentence.
    value(value_x(420, P_LINES[2], 9.2), iy - joff - 118,
          type == "Individual" || type == "Proprietorship" ? "NOT APPLICABLE" : "ATTACHED", 8.5);
    label(m.labelx, iy - joff - 134, "q)", 9.8);
    label(m.textx, iy - joff - 134, "Address of the Authorized Signatory of the Bidder.", 9.8);

    std::vector<pdfedit::Segment> rules;
    // Draws the letter, label and dash of one address row and returns its baseline, which the
    // callers use to place the value on the same line.
    auto sub_row = [&](const char* letter, double offset, const char* text) {
        const double y = iy - joff - offset;
        label(sub_bullet, y, letter, 9.5);
        label(sub_text, y, text, 9.5);
        label(220 + dx_sub, y, "-", 9.5);
        return y;
    };
    for (const SubRow& row : ADDRESS_ROWS) {
        const double y = sub_row(row.letter, row.offset, row.label);
        value(238 + dx_sub, y, profiles::field_text(firm, row.key), 8.2);
        rules.push_back({235 + dx_sub, y - 2, 505 + dx_sub, y - 2});
    }
    const double hy = sub_row("h)", 265, "Full Address");
    const std::string address = profiles::field_text(firm, "address");
    if (!norm(address).empty()) {
        pdfedit::add_multiline(s, page, 238 + dx_sub, hy, address, {.size = 7.6},
                               {.leading = 10, .max_chars = 64});
    }
    for (double off : {267.0, 280.0}) {
        rules.push_back({235 + dx_sub, iy - joff - off, 505 + dx_sub, iy - joff - off});
    }
    const double py = sub_row("i)", 298, "Pin Code");
    value(238 + dx_sub, py, profiles::field_text(firm, "pin"), 8.2);
    rules.push_back({235 + dx_sub, iy - joff - 300, 505 + dx_sub, iy - joff - 300});
    // The underlines are collected while the rows are drawn and stroked here in one call, all with
    // the same width.
    pdfedit::stroke_lines(s, page, rules, pdfedit::UNDERLINE_WIDTH);

    pdfedit::add_text(s, page, 72, iy - joff - 328, "Note: -", {.size = 9.5});
    pdfedit::add_text(s, page, 72, iy - joff - 344, "\u2022", {.size = 9.5, .bold = false});
    pdfedit::add_text(s, page, 90, iy - joff - 344, NOTE_LINES[0], {.size = 9.0});
    pdfedit::add_text(s, page, 72, iy - joff - 360, "\u2022", {.size = 9.5, .bold = false});
    pdfedit::add_text(s, page, 90, iy - joff - 360, NOTE_LINES[1], {.size = 8.2});
}

}  // namespace

// Fills and signs the page given by p2, and returns quietly if the output has no such page. A form
// already holding the bidder's name is only signed. Otherwise the upper rows are filled first,
// then the lower part in place or, failing that, by clearing and redrawing. A null sig means no
// signature is drawn on either path.
void fill_annexure_ii(EditSession& session, const PageList& pages, int p2,
                      const profiles::BidderRecord& firm, const analysis::RfpRecord& rfp,
                      const signatures::SignatureAsset* sig) {
    const auto page = detail::output_page(pages, p2);
    if (!page) {
        return;
    }
    if (pdfedit::slot_has_prefilled_value(session, *page, "Name of Entity/ Bidder:", std::nullopt,
                                          220)) {
        // Filled in by the bidder already: only signed.
        if (sig) {
            if (const auto at = signatures::smart_signature_position(session, *page, *sig)) {
                signatures::add_signature(session, *page, sig, at->x, at->y);
            } else {
                // No free spot: the initial at the least crowded footer
                // place, as every page without a spot of its own gets.
                signatures::add_small_initial(session, *page, sig);
            }
        }
        return;
    }
    // Found before anything is written, so a page without row i) throws while still untouched.
    const double iy = row_i_baseline(session, *page);
    fill_upper_rows(session, *page, firm, rfp, iy);
    if (!fill_lower_part_in_place(session, *page, firm, iy)) {
        // The page does not print the lower rows in an order we can read:
        // they are cleared and drawn afresh in our columns.
        const detail::Margins margins = detail::annexure_ii_native_margins(session, *page, iy);
        const Clearing clear = clearing_at(iy, margins.labelx);
        require_restorable(session, *page, clear);
        pdfedit::rect_fill(session, *page, {clear.x, clear.y, clear.w, clear.h});
        draw_lower_part(session, *page, firm, iy, margins);
    }
    if (sig) {
        if (const auto at =
                signatures::free_signature_position_near(session, *page, *sig, {105, 72})) {
            signatures::add_signature(session, *page, sig, at->x, at->y);
        }
    }
}

}  // namespace ovn::annexures
