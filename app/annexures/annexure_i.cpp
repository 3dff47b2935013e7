// Annexure I: the covering letter.
#include <algorithm>
#include <cmath>

#include "app/annexures/annexures_p.h"
#include "app/common/text.h"
#include "app/pdfedit/label_blank.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/slots.h"
#include "app/pdfedit/text_geometry.h"
#include "app/pdfedit/text_util.h"
#include "app/profiles/money.h"
#include "app/signatures/placement.h"
#include "app/signatures/signature_draw.h"

namespace ovn::annexures {

using pdfedit::EditSession;
using pdfedit::LayoutError;
using pdfedit::PdfPage;
using pdfedit::SemanticLine;

namespace {

// The page size, A4 in points, on which the signature positions below are given; they are scaled
// from it to the actual page.
constexpr double REF_W = 595.32, REF_H = 841.92;
// Six horizontal ellipses and two full stops: the amount's printed leader.
constexpr std::string_view AMOUNT_LEADER = "\u2026\u2026\u2026\u2026\u2026\u2026..";

// fill_addressee pairs these lines with exactly three baselines, so the count must stay at three
// or both must change. An empty district leaves no trailing space after "DISTRICT".
std::vector<std::string> addressee_lines(const std::string& district) {
    const std::string d = norm(district);
    return {"SECRETARY,", "DISTRICT E-GOVERNANCE SOCIETY, DISTRICT" + (d.empty() ? "" : " " + d),
            "MADHYA PRADESH"};
}

// The subject label as printed: "Sub:" or "Subject:" in one run, else a
// line that opens with it (a label cut into words or letters). A run that
// merely contains the letters "sub" ("Submission") is no subject label.
std::optional<std::pair<double, double>> subject_label(EditSession& s, const PdfPage& page) {
    // The found text is checked again with its colon, and the result is the label's left edge and
    // baseline, from which the addressee block is laid out.
    for (const char* label : {"Sub:", "Subject:"}) {
        const pdfedit::TextSpan span = pdfedit::anchor_span(s, page, label);
        if (span.found() &&
            pdfedit::lower_text(span.text).find(pdfedit::lower_text(label)) != std::string::npos) {
            return std::make_pair(span.x0, span.y);
        }
    }
    static const Regex opening("^\\s*sub(?:ject)?\\s*:");
    for (const auto& line : pdfedit::semantic_lines(s, page)) {
        if (!line.runs.empty() && opening.found_in(line.text)) {
            return std::make_pair(line.runs.front().x, line.y);
        }
    }
    return std::nullopt;
}

void fill_addressee(EditSession& s, const PdfPage& page, const std::string& district) {
    const auto sub = subject_label(s, page);
    if (!sub) {
        throw LayoutError(
            "ANNEXURE-I exact Subject label not found; issuer address was not placed.");
    }
    const double sub_y = sub->second;
    const double sub_x = std::max(55.0, sub->first);
    const auto title =
        pdfedit::semantic_phrase_span(s, page, "ANNEXURE I LETTER COMPRISING THE TECHNICAL BID");
    const double clear_y = sub_y + 28;
    const double clear_h = title ? std::clamp(title->y - 18 - clear_y, 44.0, 62.0) : 52.0;
    const double x0 = sub_x - 16;
    if (pdfedit::region_has_real_value(s, page, x0, clear_y, x0 + 520, clear_y + clear_h)) {
        return;  // the RFP prints its own addressee
    }
    // The patch stops under a printed line above the leaders ("To," where
    // the page is shorter than A4).
    double clear_top = clear_y + clear_h;
    for (const auto& w :
         detail::words_in_box(detail::page_words(s, page), x0, clear_y, x0 + 520, clear_top)) {
        clear_top = std::min(clear_top, w.bottom + 0.5);
    }
    const double baselines[3] = {sub_y + 65, sub_y + 52, sub_y + 39};
    // The first line's capitals reach 7 points above its baseline.
    if (clear_top + 0.01 < baselines[0] + 7) {
        throw LayoutError(
            "ANNEXURE-I has no blank place for the issuer address above the Subject. Manual "
            "review required.");
    }
    pdfedit::rect_fill(s, page, {x0, clear_y, 520, clear_top - clear_y});
    const auto lines = addressee_lines(district);
    for (size_t i = 0; i < lines.size(); ++i) {
        pdfedit::add_text(s, page, sub_x, baselines[i], lines[i], {.size = 9.6, .bold = i == 0});
    }
}

bool mentions(const std::string& compact, std::string_view what) {
    return compact.find(what) != std::string::npos;
}

// The first run right of x whose text opens "(Rs".
std::optional<double> bracket_rs_after(const SemanticLine& line, double x) {
    static const Regex pattern("\\(\\s*Rs\\.?");
    // The comparison is strict and uses the run's left edge, so a bracket inside the run that
    // starts at or before x is not found.
    for (const auto& run : line.runs) {
        if (run.x > x && pattern.found_in(run.text)) {
            return run.x;
        }
    }
    return std::nullopt;
}

void fill_net_worth(EditSession& s, const PdfPage& page, const profiles::BidderRecord& firm) {
    const auto lines = pdfedit::semantic_lines(s, page);
    // "Net worth/Solvency of the bidder … is Rs.", else a district's "The
    // Net worth of the bidder as on … is Rs." without Solvency.
    size_t ti = lines.size();
    for (const bool with_solvency : {true, false}) {
        for (size_t i = 0; i < lines.size() && ti == lines.size(); ++i) {
            const std::string c = pdfedit::az09_compact(lines[i].text);
            if (mentions(c, "networth") && mentions(c, with_solvency ? "solvency" : "isrs") &&
                mentions(c, "rs")) {
                ti = i;
            }
        }
    }
    if (ti == lines.size()) {
        throw LayoutError(
            "ANNEXURE-I Point 24 Net worth/Solvency line not found; no amount inserted.");
    }
    const SemanticLine& line = lines[ti];
    const auto is_rs = pdfedit::phrase_span_in_line(line, "is Rs");
    if (!is_rs) {
        throw LayoutError("ANNEXURE-I Point 24 amount anchor \"is Rs.\" not found.");
    }
    double start = is_rs->x1 + 0.5;
    const auto rs_in = pdfedit::phrase_span_in_line(line, "Rs. in");
    auto end_from = [&](double from) {
        if (rs_in && rs_in->x0 - 0.5 > from) {
            return rs_in->x0 - 0.5;
        }
        if (auto bracket = bracket_rs_after(line, from)) {
            return *bracket - 3;
        }
        return from + 82;
    };
    double end = end_from(start);
    if (end - start < 45) {
        end = start + 58;
    }

    const profiles::Money worth = profiles::MoneyInput(firm.value("net_worth", nlohmann::ordered_json()))
                                      .value();
    // A net worth of nothing is one not entered: the blank stays for the bidder.
    // A net worth the RFP page already shows keeps its own figures and words.
    const bool has_amount =
        !worth.is_zero() && !pdfedit::slot_has_prefilled_value(s, page, "is Rs.",
                                                               std::string("(Rs."),
                                                               std::max(72.0, end - start));
    if (has_amount) {
        const double H = pdfedit::frame_height(s, page);
        std::optional<fz_rect> leader;
        double best = 0;
        for (const auto& r : pdfedit::phrase_rects(s, page, AMOUNT_LEADER)) {
            const double base = H - r.y1 + 1.7;
            const double d = std::fabs(base - line.y);
            // Only a leader printed in the amount's own blank: on the target
            // line, after "is Rs.".
            if (d > 3.0 || r.x0 < is_rs->x1 - 2.0) {
                continue;
            }
            if (!leader || d < best) {
                leader = r;
                best = d;
            }
        }
        if (leader) {
            pdfedit::rect_fill(
                s, page,
                {leader->x0 - 1.0, H - leader->y1 + 0.7 - 1.2, (leader->x1 - leader->x0) + 2.0,
                 std::max(12.0, static_cast<double>(leader->y1 - leader->y0) + 2.5)});
            start = leader->x0 + 0.5;
            if (rs_in && rs_in->x0 - 0.5 > start) {
                end = rs_in->x0 - 0.5;
            }
        } else {
            pdfedit::rect_fill(s, page, {start - 0.7, line.y - 2, (end - start) + 0.9, 14});
        }
        pdfedit::add_text_fitted(
            s, page, start + 1.2, line.y, profiles::fmt_money(worth),
            {.size = 9.0, .max_width = std::max(40.0, (end - start) - 2.0), .min_hscale = 0.62});
    }

    // Solvency, where the line offers it, is struck: the figure is a net worth.
    if (const auto solvency = pdfedit::phrase_span_in_line(line, "Solvency")) {
        const double sy = line.y + 0.34 * solvency->size;
        pdfedit::stroke_lines(s, page, {{solvency->x0, sy, solvency->x1, sy}},
                              pdfedit::STRIKE_WIDTH);
    }

    if (!has_amount) {
        return;
    }
    const std::string words = "Rupees " + profiles::money_words_indian(worth);
    const double W = pdfedit::page_width(page);
    for (size_t i = ti + 1; i < lines.size(); ++i) {
        const double below = line.y - lines[i].y;
        if (below <= 0) {
            continue;
        }
        if (below > 22) {
            break;
        }
        if (pdfedit::lower_text(lines[i].text).find("words") == std::string::npos) {
            continue;
        }
        auto at = pdfedit::phrase_span_in_line(lines[i], "words).");
        if (!at) {
            at = pdfedit::phrase_span_in_line(lines[i], "words");
        }
        if (!at) {
            continue;
        }
        // After the printed "words)." whole: the match ends at its last letter.
        const double word_end = detail::printed_word_end(s, page, at->x1, lines[i].y);
        const double x = word_end + 6;
        const double y = lines[i].y;
        const double patch = std::max(120.0, W - x - 36);
        // The patch reaches back to the word, so no start of a leader shows
        // between the word and the amount.
        const double left = std::min(x - 2, word_end + 1);
        const double right = x - 2 + patch;
        detail::require_blank(
            s, page, {left, y - 2, right, y + 11},
            "ANNEXURE-I Point 24 amount in words would cover printed text after \"words)\". "
            "Manual review required.");
        pdfedit::rect_fill(s, page, {left, y - 2, right - left, 13});
        pdfedit::add_text_fitted(s, page, x, y, words,
                                 {.size = 8.3, .max_width = patch - 4, .min_hscale = 0.55});
        return;
    }
    // No "(in words)" line: the line below the net worth line, when blank there.
    const double y = line.y - 13;
    detail::require_blank(s, page, {143, y - 2, 145 + 410, y + 10},
                          "ANNEXURE-I Point 24 amount in words has no blank place below the net "
                          "worth line. Manual review required.");
    pdfedit::rect_fill(s, page, {143, y - 2, 414, 12});
    pdfedit::add_text_fitted(s, page, 145, y, words,
                             {.size = 8.3, .max_width = 410, .min_hscale = 0.55});
}

// An explicit place wins. Otherwise locality and district are joined, skipping a missing one:
// "Kolar" and "Bhopal" give "KOLAR, BHOPAL", and "Bhopal" alone gives "BHOPAL".
std::string letter_place(const profiles::BidderRecord& firm) {
    std::string place = norm(profiles::field_text(firm, "place"));
    if (place.empty()) {
        for (const char* key : {"locality", "district"}) {
            const std::string part = norm(profiles::field_text(firm, key));
            if (!part.empty())
                place += (place.empty() ? "" : ", ") + part;
        }
    }
    return upper(place);
}

// With a named person the designation follows in brackets; without one the firm's general
// signatory text is used. An empty result makes fill_closing leave the space above the caption
// untouched.
std::string letter_signatory(const profiles::BidderRecord& firm) {
    const std::string person = profiles::authorized_person(firm);
    if (person.empty()) {
        return profiles::signatory_display(firm);
    }
    return person + " (" + profiles::signatory_designation(firm) + ")";
}

// The right edge of a caption: where the line that prints its words ends;
// the caption's own end when no line reads so. The line's runs are measured
// glyphs on a measured page, where a run's end from a font without a width
// table (a composite font) is only estimated.
double caption_right(EditSession& s, const PdfPage& page, const pdfedit::TextSpan& caption,
                     std::string_view words) {
    std::optional<double> line_end;
    for (const auto& line : pdfedit::semantic_lines(s, page)) {
        // Lines within 2.5 points of the caption's height count as the same line. `words` must be
        // given in lowercase, as it is sought in lowercased text.
        if (std::fabs(line.y - caption.y) > 2.5 ||
            pdfedit::lower_text(line.text).find(words) == std::string::npos) {
            continue;
        }
        for (const auto& run : line.runs) {
            // Takes the furthest right edge over the runs, so their order within the line does not
            // matter.
            line_end = std::max(line_end.value_or(run.x1), run.x1);
        }
    }
    const double right = line_end ? *line_end : caption.x1;
    // Keeps the edge at least 24 points inside the page and no further left than 280, so the text
    // box built from it stays on the page.
    return std::clamp(right, 280.0, pdfedit::page_width(page) - 24.0);
}

void fill_closing(EditSession& s, const PdfPage& page, const profiles::BidderRecord& firm,
                  std::string_view prep_date) {
    pdfedit::require_anchor_span(s, page, {"Date:"}, "ANNEXURE-I Date");
    pdfedit::require_anchor_span(s, page, {"Place:"}, "ANNEXURE-I Place");
    pdfedit::LabelRows closing(s, page, {.line_start = true});
    const auto date = closing.next({"Date:", "Date"});
    const auto place = closing.next({"Place:", "Place"});
    for (const auto& [row, value] : {std::pair{date, std::string(prep_date)},
                                     std::pair{place, letter_place(firm)}}) {
        if (row && !row->holds_value())
            pdfedit::fill_label_blank(s, page, *row, value, {.size = 9.2, .min_size = 7.0});
    }

    pdfedit::require_anchor_span(
        s, page, {"Signature of the Authorized signatory", "Signature of the Authorized"},
        "ANNEXURE-I authorized signature caption");
    const auto designation = pdfedit::require_anchor_span(
        s, page, {"Name and designation of the of the Authorized signatory", "Name and designation"},
        "ANNEXURE-I name/designation caption");
    const auto seal = pdfedit::require_anchor_span(s, page, {"Name and seal of Bidder"},
                                                   "ANNEXURE-I Name and seal of Bidder");
    auto box = [&](const pdfedit::TextSpan& caption, std::string_view words) {
        const double right = caption_right(s, page, caption, words);
        const double width = std::max(190.0, std::min(305.0, right - 245.0));
        return std::make_pair(right - width, width);
    };
    const auto [dx, dw] = box(designation, "name and designation");
    const std::string signatory = letter_signatory(firm);
    if (!signatory.empty()) {
        detail::require_blank(s, page, {dx, designation.y + 13 - 2, dx + dw, designation.y + 13 + 6.5},
                              "ANNEXURE-I has no blank place for the signatory's name above the "
                              "name/designation caption. Manual review required.");
        pdfedit::add_text_right_fitted(s, page, dx, designation.y + 13, signatory,
                                       {.size = 8.8, .max_width = dw, .min_hscale = 0.60});
    }
    const auto [sx, sw] = box(seal, "name and seal of bidder");
    const std::string name = profiles::bidder_name(firm);
    if (!name.empty()) {
        // Under the caption; above it when the caption stands at the foot
        // and the page prints its footer there.
        const auto words = detail::page_words(s, page);
        std::optional<double> at;
        for (const double y : {seal.y - 16, seal.y + 13}) {
            if (!at && y >= 8 &&
                detail::words_in_box(words, sx, y - 2, sx + sw, y + 6.5).empty())
                at = y;
        }
        if (!at)
            throw LayoutError("ANNEXURE-I has no blank place for the bidder's name below the "
                              "\"Name and seal of Bidder\" caption. Manual review required.");
        pdfedit::add_text_right_fitted(s, page, sx, *at, name,
                                       {.size = 9.0, .max_width = sw, .min_hscale = 0.62});
    }
}

}  // namespace

namespace {

// The last page's spots stand where the model prints its captions
// (signature 278, designation 240, seal 70 points up): on a page whose
// captions stand elsewhere, each spot keeps its height over its caption.
void follow_the_captions(EditSession& s, const PdfPage& page,
                         std::vector<signatures::Position>& spots) {
    const double scale = pdfedit::page_height(page) / REF_H;
    const std::vector<std::pair<std::vector<std::string>, double>> captions = {
        {{"Signature of the Authorized signatory", "Signature of the Authorized"}, 278.0},
        {{"Name and designation"}, 240.0},
        {{"Name and seal of Bidder"}, 70.0}};
    std::vector<double> shift;
    for (const auto& [phrases, model_y] : captions) {
        const auto at = pdfedit::anchor_span(s, page, phrases.front());
        const auto alt = at.found() || phrases.size() < 2 ? at : pdfedit::anchor_span(s, page, phrases[1]);
        if (!alt.found())
            return;  // the spots as the model places them
        shift.push_back(alt.y - model_y * scale);
    }
    // Two spots: under the signature caption's and the seal's; three: the
    // designation's in the middle.
    const std::vector<size_t> owner =
        spots.size() == 3 ? std::vector<size_t>{0, 1, 2} : std::vector<size_t>{0, 2};
    for (size_t i = 0; i < spots.size() && i < owner.size(); ++i)
        spots[i].y = std::max(0.0, spots[i].y + shift[owner[i]]);
}

}  // namespace

// Returns the lower-left signature positions for one page of the letter: one on a page that is not
// the last, and two or three on the last. Only a count of exactly 3 adds the middle position; any
// other value gives two.
std::vector<signatures::Position> annexure_i_locked_signature_positions(double W, double H,
                                                                      bool last_page,
                                                                      int final_page_signs) {
    std::vector<signatures::Position> refs;
    if (!last_page) {
        refs = {{181.03, 28.70}};
    } else if (final_page_signs == 3) {
        refs = {{368.11, 301.09}, {210.0004, 166.00}, {368.8607, 90.3392}};
    } else {
        refs = {{368.11, 301.09}, {368.8607, 90.3392}};
    }
    std::vector<signatures::Position> out;
    for (const signatures::Position& r : refs) {
        // Kept far enough from the right edge for the master width.
        const double x = std::clamp(W * (r.x / REF_W) + signatures::COMMON_SIGNATURE_RIGHT_PT, 0.0,
                                    std::max(0.0, W - signatures::STANDARD_SIGNATURE_WIDTH));
        // Subtracting moves the signature down, since y grows upward, and the floor of 0 keeps it
        // from dropping below the page edge.
        const double y = std::max(0.0, H * (r.y / REF_H) - signatures::COMMON_SIGNATURE_DOWN_PT);
        out.push_back({x, y});
    }
    return out;
}

void fill_annexure_i(EditSession& session, const PageList& pages, int p1, int p2,
                     const profiles::BidderRecord& firm, const analysis::RfpRecord& rfp,
                     const signatures::SignatureAsset* sig, std::string_view prep_date, int final_page_signs) {
    if (p1 < 0) {
        throw LayoutError("ANNEXURE-I heading not detected. Manual review required.");
    }
    const int last = p2 > p1 ? p2 - 1 : p1;
    const auto last_page = detail::output_page(pages, last);
    const auto first_page = detail::output_page(pages, p1);
    // A range running past the file, or whose first or last page is not in
    // the bid, leaves no page that can be read for its labels.
    if (!last_page || !first_page) {
        throw LayoutError("ANNEXURE-I ending page could not be determined safely.");
    }

    fill_addressee(session, *first_page, rfp.district);
    pdfedit::smart_fill_preferred_blank(
        session, *first_page, "Lok Seva Kendra at -", rfp.lsk, std::string("(Location)"),
        {.fallback_width = 170, .font_size = 9.2, .bold = true, .required = false});
    // "dated" closing its line has its blank at the start of the next one.
    const auto dated = pdfedit::find_label_blank(session, *first_page, {"dated"});
    if (dated && dated->next_line_y) {
        if (!dated->holds_value()) {
            pdfedit::fill_label_blank(session, *first_page, *dated, rfp.rfp_date,
                                      {.size = 9.2, .min_size = 7.0});
        }
    } else {
        pdfedit::smart_fill_preferred_blank(session, *first_page, "dated", rfp.rfp_date,
                                            std::string("I/we"),
                                            {.fallback_width = 82, .font_size = 9.2, .bold = true});
    }

    fill_net_worth(session, *last_page, firm);
    fill_closing(session, *last_page, firm, prep_date);

    if (!sig) {
        return;
    }
    for (int n = p1; n <= last; ++n) {
        const auto page = detail::output_page(pages, n);
        if (!page) {
            continue;  // dropped as an accidental blank page
        }
        // Signatures stay above the next annexure's title when it starts
        // at the foot of this page.
        const double floor = n == last ? detail::next_title_top(session, *page) : 0;
        std::vector<signatures::Position> spots = annexure_i_locked_signature_positions(
            pdfedit::page_width(*page), pdfedit::page_height(*page), n == last, final_page_signs);
        if (n == last)
            follow_the_captions(session, *page, spots);
        for (const signatures::Position& at : spots) {
            if (const auto free = signatures::free_signature_position_near(session, *page, *sig,
                                                                           at, floor)) {
                signatures::add_signature(session, *page, sig, free->x, free->y);
            }
        }
    }
}

}  // namespace ovn::annexures
