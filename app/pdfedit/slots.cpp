/*
 * Finds the blank that follows a printed label on a form page, decides whether it already holds a
 * value, and writes a new value there over a white patch. Lookups mostly prefer MuPDF's measured
 * page and fall back to the page's own text runs as the walker reads them. The smart_ functions
 * check before they draw and report Filled, Preserved or Missing, while the plain fill functions
 * draw without checking. Slots use bottom-left coordinates and MuPDF boxes count y from the top,
 * so the page height is used to convert between them.
 */
#include "app/pdfedit/slots.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "app/pdfedit/measured_page.h"
#include "app/pdfedit/text_util.h"

namespace ovn::pdfedit {

namespace {

double clamp(double v, double lo, double hi) {
    return std::max(lo, std::min(hi, v));
}

// Tenths hide small differences between boxes on one line: 100.04 and 99.96 both become 100.0.
double round1(double v) {
    return std::round(v * 10.0) / 10.0;
}

// A printed word in bottom-left coordinates.
struct PrintedWord {
    std::string text;
    double left = 0, right = 0, bottom = 0, top = 0;
    double cx() const { return (left + right) / 2; }
    double cy() const { return (bottom + top) / 2; }
};

std::vector<PrintedWord> measured_words(MeasuredPage* mp) {
    std::vector<PrintedWord> out;
    const double H = mp->height();
    for (const auto& w : mp->words()) {
        // MuPDF's y1 is the lower edge, so it gives the bottom. With H 792, a box from y 100 to
        // 112 becomes bottom 680 and top 692.
        out.push_back(PrintedWord{w.text, w.box.x0, w.box.x1, H - w.box.y1, H - w.box.y0});
    }
    return out;
}

// Words of the walker's runs, measured with the fonts' width tables. Used
// where MuPDF cannot read the page, so that a printed value is still seen.
std::vector<PrintedWord> walker_words(EditSession& session, const PdfPage& page) {
    std::vector<PrintedWord> out;
    for (const auto& run : walker_runs(session, page)) {
        const std::u32string u = utf8_decode(run.text);
        size_t k = 0;
        while (k < u.size()) {
            while (k < u.size() && is_space_cp(u[k]))
                ++k;
            const size_t b = k;
            while (k < u.size() && !is_space_cp(u[k]))
                ++k;
            // The run ended in blanks, so k is at the end and there is no further word to record.
            if (k == b) {
                break;
            }
            PrintedWord w;
            w.text = utf8_encode(u.substr(b, k - b));
            // Both edges are measured as the width of the run's text from its start, so the blanks
            // before a word are counted. In "Name Ram" the second word starts after the width of
            // five characters and ends after that of eight.
            w.left = run.x + font_run_width(utf8_encode(u.substr(0, b)), run.font.get(), run.size);
            w.right =
                run.x + font_run_width(utf8_encode(u.substr(0, k)), run.font.get(), run.size);
            // The runs carry no glyph boxes, so the height is estimated from the baseline: size 10
            // at y 100 spans 98 to 108.
            w.bottom = run.y - 0.2 * run.size;
            w.top = run.y + 0.8 * run.size;
            out.push_back(std::move(w));
        }
    }
    return out;
}

// An exception from the measured page leads to the walker's words, but one from the walker goes on
// to the caller.
std::vector<PrintedWord> printed_words(EditSession& session, const PdfPage& page) {
    if (MeasuredPage* mp = session.measured_page(page)) {
        try {
            return measured_words(mp);
        } catch (...) {
            // fall through to the walker
        }
    }
    return walker_words(session, page);
}

// The words' texts in the given order, one blank apart, normalised.
template <typename Word>
std::string joined_text(const std::vector<const Word*>& words) {
    std::string out;
    for (const auto* w : words) {
        if (!out.empty())
            out.push_back(' ');
        out += w->text;
    }
    return norm(out);
}

// Takes the list by value, so sorting it leaves the caller's order alone. Words with the same left
// edge keep the order they came in.
std::string join_words(std::vector<const PrintedWord*> words) {
    std::stable_sort(words.begin(), words.end(),
                     [](const PrintedWord* a, const PrintedWord* b) { return a->left < b->left; });
    return joined_text(words);
}

// Text printed in a slot box (bottom-left coordinates), up to the first
// word that reads as the next label ("Place:").
std::string slot_box_value(const std::vector<PrintedWord>& words, double left, double right,
                           double bottom, double top) {
    std::vector<const PrintedWord*> inside;
    for (const auto& w : words) {
        // Sideways the whole word must fit, with one unit of slack. Vertically its centre is
        // enough, so tall or slightly shifted words still count.
        if (w.left >= left - 1 && w.right <= right + 1 && w.cy() >= bottom && w.cy() <= top) {
            inside.push_back(&w);
        }
    }
    std::stable_sort(inside.begin(), inside.end(),
                     [](const PrintedWord* a, const PrintedWord* b) { return a->left < b->left; });
    std::vector<const PrintedWord*> kept;
    for (const auto* w : inside) {
        // This relies on the left-to-right sort above: "Ram Place: Pune" gives "Ram", and the
        // words after the next label are not looked at.
        if (!w->text.empty() && w->text.back() == ':') {
            break;
        }
        kept.push_back(w);
    }
    return join_words(kept);
}

// The existing text of a slot read from the walker: the words between the
// start label's end and the stop label (or the fallback width).
std::string walker_slot_text(EditSession& session, const PdfPage& page, std::string_view start, const OptPhrase& stop,
                             double fallback_width) {
    for (const auto& line : semantic_lines(session, page)) {
        auto s = phrase_span_in_line(line, start);
        if (!s) {
            continue;
        }
        double right = s->x1 + 0.5 + fallback_width;
        if (stop) {
            auto e = phrase_span_in_line(line, *stop);
            // A stop label that is absent from the line, or that starts left of the start label's
            // end, cannot bound the slot, and the fallback width stays in force.
            if (e && e->x0 > s->x1) {
                right = e->x0 - 0.5;
            }
        }
        // With size 0 the vertical band below would shrink to a single line and miss the words, so
        // 9 stands in.
        const double size = s->size > 0 ? s->size : 9;
        std::vector<PrintedWord> words = walker_words(session, page);
        std::vector<const PrintedWord*> inside;
        for (const auto& w : words) {
            if (w.left >= s->x1 + 0.5 - 1 && w.right <= right + 1 && w.cy() >= s->y - 0.5 * size &&
                w.cy() <= s->y + size) {
                inside.push_back(&w);
            }
        }
        // The first line that has the start label decides the result, even when nothing is printed
        // after it.
        return join_words(inside);
    }
    return {};
}

struct Pick {
    fz_rect a{}, b{};
    bool paired = false;
};

std::u32string lower_u(std::string_view s) {
    return utf8_decode(lower_text(s));
}

// Here n counts code points, so offsets found in the decoded text can be passed directly. The
// prefix is encoded again because the width function takes UTF-8.
double run_width(const std::u32string& text, size_t n, const PlacedRun& run) {
    return font_run_width(utf8_encode(std::u32string_view(text).substr(0, n)), run.font.get(),
                           run.size);
}

// First run of at least three of _ . … · in `tail`: (start, length).
std::optional<std::pair<size_t, size_t>> find_leader(const std::u32string& tail) {
    auto leader = [](char32_t c) { return c == '_' || c == '.' || c == 0x2026 || c == 0x00B7; };
    size_t i = 0;
    while (i < tail.size()) {
        if (!leader(tail[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < tail.size() && leader(tail[j]))
            ++j;
        // Shorter runs, such as the full stop in "No. 5", are skipped whole and the search goes on
        // behind them. Different leader characters may mix in one run. In ": ____" the result is
        // start 2, length 4.
        if (j - i >= 3) {
            return std::make_pair(i, j - i);
        }
        i = j;
    }
    return std::nullopt;
}

bool digit(char32_t c) {
    return c >= '0' && c <= '9';
}
bool alnum_ascii(char32_t c) {
    return is_ascii_alnum(c);
}

// An amount, a number with separators or a dd/mm/yyyy date at `i`: length or 0.
size_t match_value_at(const std::u32string& t, size_t i) {
    // [0-9]{1,3}(?:[,./-][0-9A-Za-z]{1,4})+(?:\.00)?
    size_t nd = 0;
    while (i + nd < t.size() && nd < 3 && digit(t[i + nd]))
        ++nd;
    // Needs at least one digit, so with nd at 0 the loop does not run. In "25,000.00" two digits
    // are followed by the groups ",000" and ".00", which gives a length of 9.
    for (size_t d = nd; d >= 1; --d) {
        size_t p = i + d;
        int groups = 0;
        while (p < t.size()) {
            const char32_t s = t[p];
            if (s != ',' && s != '.' && s != '/' && s != '-')
                break;
            size_t q = p + 1, k = 0;
            while (q + k < t.size() && k < 4 && alnum_ascii(t[q + k]))
                ++k;
            // A separator with no letter or digit behind it is not part of the value: "1,000/-"
            // matches with length 5.
            if (k == 0)
                break;
            p = q + k;
            ++groups;
        }
        if (groups > 0) {
            if (p + 2 < t.size() && t[p] == '.' && t[p + 1] == '0' && t[p + 2] == '0')
                p += 3;
            return p - i;
        }
    }
    // [0-9]{2}/[0-9]{2}/[0-9]{4}
    if (i + 10 <= t.size() && digit(t[i]) && digit(t[i + 1]) && t[i + 2] == '/' &&
        digit(t[i + 3]) && digit(t[i + 4]) && t[i + 5] == '/' && digit(t[i + 6]) &&
        digit(t[i + 7]) && digit(t[i + 8]) && digit(t[i + 9])) {
        return 10;
    }
    return 0;
}

// The leftmost match wins. In "Rs. 1,000/-" the scan passes over "Rs. " and returns start 4,
// length 5.
std::optional<std::pair<size_t, size_t>> find_value(const std::u32string& tail) {
    for (size_t i = 0; i < tail.size(); ++i) {
        if (size_t n = match_value_at(tail, i)) {
            return std::make_pair(i, n);
        }
    }
    return std::nullopt;
}

// The patch must be drawn before the text, or it would cover the new value. It starts one unit
// left of the slot and two below its baseline, and is at least 24 wide before patch_extra and 12
// high. The text has its own y, so a caller can shift it without moving the patch.
void white_patch_and_text(EditSession& session, const PdfPage& page, const Slot& slot,
                          double patch_extra, double text_dx, double y, std::string_view value,
                          double fs, bool bold, double max_width, double min_hscale) {
    const double width = std::max(24.0, slot.x1 - slot.x0);
    rect_fill(session, page, slot.x0 - 1, slot.y - 2, width + patch_extra,
              std::max(12.0, slot.size + 4));
    add_text_fitted(session, page, slot.x0 + text_dx, y, value, fs, bold, max_width, BLACK,
                    min_hscale);
}

// True when the slot after a label already shows a printed word or number
// that the leader and value patterns do not recognise (a place name, say).
bool after_label_holds_value(EditSession& session, const PdfPage& page, const Slot& slot) {
    const double size = slot.size > 0 ? slot.size : 9;
    // At size 10 and y 100 this accepts words whose centre lies between 95 and 110, which keeps
    // the lines above and below out at usual spacing.
    const std::string text = slot_box_value(printed_words(session, page), slot.x0 - 0.5, slot.x1,
                                            slot.y - 0.5 * size, slot.y + size);
    return !is_blank_placeholder_text(text);
}

}  // namespace

const char* to_string(FillOutcome outcome) {
    switch (outcome) {
        case FillOutcome::Filled:
            return "filled";
        case FillOutcome::Preserved:
            return "preserved";
        case FillOutcome::Missing:
            return "missing";
    }
    // Reached only by a value outside the three enumerators, which reads as missing.
    return "missing";
}

// The measured height comes first because the measured boxes are flipped against it. The media box
// height serves when no page is measured.
double frame_height(EditSession& session, const PdfPage& page) {
    if (MeasuredPage* mp = session.measured_page(page)) {
        return mp->height();
    }
    return page_height(page);
}

// Compares the start label's hits with the stop label's and keeps the pair with the narrowest gap,
// so a label printed several times resolves to its nearest neighbour. It returns nothing only when
// the start label is not found. A missing stop label leads to the fallback width.
std::optional<Slot> measured_slot_between(EditSession& session, const PdfPage& page, std::string_view start,
                                          const OptPhrase& stop, double fallback_width) {
    const auto starts = phrase_rects(session, page, start);
    if (starts.empty()) {
        return std::nullopt;
    }
    const double H = frame_height(session, page);
    fz_rect a = starts.front();
    Slot slot;
    bool paired = false;
    if (stop) {
        double best_gap = 0;
        for (const auto& ra : starts) {
            for (const auto& rb : phrase_rects(session, page, *stop)) {
                // The edge sums are twice the centres, so 5.0 lets the centres differ by 2.5. Gaps
                // under 18 leave no room for a value. A start label ending at 100 and a stop label
                // beginning at 200 give a slot from 101.5 to 198.
                const double gap = rb.x0 - ra.x1;
                if (rb.x0 > ra.x1 && std::fabs((ra.y0 + ra.y1) - (rb.y0 + rb.y1)) <= 5.0 &&
                    gap >= 18 && (!paired || gap < best_gap)) {
                    paired = true;
                    best_gap = gap;
                    a = ra;
                    slot.x0 = ra.x1 + 1.5;
                    slot.x1 = rb.x0 - 2.0;
                }
            }
        }
    }
    if (!paired) {
        slot.x0 = a.x1 + 1.5;
        slot.x1 = slot.x0 + fallback_width;
    }
    // The box's lower edge lies below the baseline, so 1.7 is added after the flip. With H 792 and
    // a.y1 at 112 the slot's y is 681.7.
    slot.y = H - a.y1 + 1.7;
    // The size is derived from the box height: 12 high gives 10.8, and very flat or tall boxes end
    // at 7 or 12.
    slot.size = clamp((a.y1 - a.y0) * 0.90, 7.0, 12.0);
    return slot;
}

std::optional<Slot> semantic_slot_between(EditSession& session, const PdfPage& page, std::string_view start,
                                          const OptPhrase& stop, double fallback_width,
                                          bool required) {
    // The semantic lines below are searched when the measured lookup finds no start label, and the
    // first line that has it decides. A missing stop label never throws, even when the field is
    // required.
    if (auto m = measured_slot_between(session, page, start, stop, fallback_width)) {
        return m;
    }
    for (const auto& line : semantic_lines(session, page)) {
        auto s = phrase_span_in_line(line, start);
        if (!s) {
            continue;
        }
        Slot slot;
        slot.x0 = s->x1 + 6;
        slot.y = s->y;
        slot.size = s->size;
        bool bounded = false;
        if (stop) {
            auto e = phrase_span_in_line(line, *stop);
            if (e && e->x0 > slot.x0) {
                slot.x1 = e->x0 - 7;
                // A slot narrower than 24 is treated as if there were no stop label. With x0 at
                // 100 and the stop label at 120, x1 would be 113, so the fallback width is used
                // instead.
                bounded = slot.x1 - slot.x0 >= 24;
            }
        }
        if (!bounded) {
            slot.x1 = slot.x0 + fallback_width;
        }
        return slot;
    }
    if (required) {
        throw LayoutError("Required layout field not found between \"" + std::string(start) +
                          "\" and \"" + (stop ? *stop : std::string()) +
                          "\". Manual review required.");
    }
    return std::nullopt;
}

// Reads what is printed between the labels, from the measured words if there are any and from the
// walker's words otherwise. The result is normalised text for is_blank_placeholder_text to judge,
// and leader characters are left in it.
std::string slot_existing_text(EditSession& session, const PdfPage& page, std::string_view start, const OptPhrase& stop,
                                double fallback_width) {
    MeasuredPage* mp = session.measured_page(page);
    if (mp) {
        try {
            const auto starts = phrase_rects(session, page, start);
            // The label's absence from a readable measured page is taken as final: the walker is
            // asked when there is no measured page or when reading it throws.
            if (starts.empty()) {
                return {};
            }
            fz_rect a{};
            double right = 0;
            bool paired = false;
            if (stop) {
                double best = 0;
                for (const auto& ra : starts) {
                    for (const auto& rb : phrase_rects(session, page, *stop)) {
                        // The edge sums may differ by 6.0, so the centres by 3. No minimum gap
                        // applies here, so text between closely set labels is read as well.
                        if (rb.x0 > ra.x1 && std::fabs((rb.y0 + rb.y1) - (ra.y0 + ra.y1)) <= 6.0 &&
                            (!paired || rb.x0 - ra.x1 < best)) {
                            paired = true;
                            best = rb.x0 - ra.x1;
                            a = ra;
                            right = rb.x0 - 0.5;
                        }
                    }
                }
            }
            if (!paired) {
                a = starts.front();
                for (const auto& r : starts) {
                    // Without a pair the lowest hit on the page wins, then the one furthest right.
                    // MuPDF's y grows downwards, so a larger y0 is lower, and rounding keeps hits
                    // on one line equal.
                    if (round1(r.y0) > round1(a.y0) ||
                        (round1(r.y0) == round1(a.y0) && r.x1 > a.x1)) {
                        a = r;
                    }
                }
                right = a.x1 + 0.5 + fallback_width;
            }
            // Top and bottom are in MuPDF's coordinates here, so top is the smaller number. The
            // band is 2.5 units taller than the label on both sides.
            const double left = a.x1 + 0.5, top = a.y0 - 2.5, bottom = a.y1 + 2.5;
            std::vector<const MeasuredWord*> inside;
            for (const auto& w : mp->words()) {
                const double cy = (w.box.y0 + w.box.y1) / 2;
                if (w.box.x0 >= left - 1 && w.box.x1 <= right + 1 && cy >= top && cy <= bottom) {
                    inside.push_back(&w);
                }
            }
            std::stable_sort(
                inside.begin(), inside.end(),
                [](const MeasuredWord* x, const MeasuredWord* y) { return x->box.x0 < y->box.x0; });
            return joined_text(inside);
        } catch (...) {
            // MuPDF could not read the page: read the walker's text instead
        }
    }
    // Without a measured page the slot is read from the page's own text runs,
    // so that a value printed there is not covered.
    try {
        return walker_slot_text(session, page, start, stop, fallback_width);
    } catch (...) {
        return {};
    }
}

// Blank covers empty text, text without an ASCII letter, digit or Devanagari character, and one
// prompt in angle brackets. So "____" and "<name>" are blank, while "N/A" and "12" are values that
// must be kept.
bool is_blank_placeholder_text(std::string_view text) {
    const std::string n = norm(text);
    if (n.empty()) {
        return true;
    }
    const std::u32string u = utf8_decode(n);
    bool has_alnum = false;
    for (char32_t c : u) {
        if (is_ascii_alnum(c) || is_devanagari(c)) {
            has_alnum = true;
            break;
        }
    }
    if (!has_alnum) {
        return true;
    }
    static const std::u32string strip = U" .,:;()[]{}-_\u2013\u2014/\\\u2026\u00B7";
    size_t b = 0, e = u.size();
    while (b < e && strip.find(u[b]) != std::u32string::npos)
        ++b;
    while (e > b && strip.find(u[e - 1]) != std::u32string::npos)
        --e;
    if (b == e) {
        return true;
    }
    // The brackets must enclose the whole text. A further ">" inside, as in "<a> x <b>", means
    // that there is more than one prompt, and the text counts as a value.
    if (u.size() >= 3 && u.front() == '<' && u.back() == '>') {
        bool inner_ok = true;
        for (size_t i = 1; i + 1 < u.size(); ++i) {
            if (u[i] == '>')
                inner_ok = false;
        }
        if (inner_ok) {
            return true;
        }
    }
    return false;
}

bool slot_has_prefilled_value(EditSession& session, const PdfPage& page, std::string_view start, const OptPhrase& stop,
                              double fallback_width) {
    return !is_blank_placeholder_text(slot_existing_text(session, page, start, stop, fallback_width));
}

// Draws without looking at what the slot already shows. Callers that must keep printed values go
// through smart_fill_semantic_slot, which checks first.
bool fill_semantic_slot(EditSession& session, const PdfPage& page, std::string_view start,
                        std::string_view value, const OptPhrase& stop, double fallback_width,
                        bool bold, std::optional<double> font_size, bool required) {
    auto slot = semantic_slot_between(session, page, start, stop, fallback_width, required);
    if (!slot) {
        return false;
    }
    const double width = std::max(24.0, slot->x1 - slot->x0);
    // A given font size is used as it is. Otherwise the slot's size is reduced a little and kept
    // between 7.7 and 9.4: size 10 gives 9.2, size 12 gives 9.4.
    const double fs = font_size ? *font_size : clamp(slot->size * 0.92, 7.7, 9.4);
    // The text starts 2 units into the slot, and taking 4 off the width leaves the same margin on
    // the right.
    white_patch_and_text(session, page, *slot, 1, 2, slot->y, value, fs, bold,
                         std::max(20.0, width - 4), 0.58);
    return true;
}

FillOutcome smart_fill_semantic_slot(EditSession& session, const PdfPage& page,
                                     std::string_view start, std::string_view value,
                                     const OptPhrase& stop, double fallback_width, bool bold,
                                     std::optional<double> font_size, bool required) {
    // Tested before any lookup, so an empty value neither patches the page nor throws for a
    // required field.
    if (norm(value).empty()) {
        return FillOutcome::Missing;
    }
    // Has to come before the fill, which paints over whatever is in the slot.
    if (slot_has_prefilled_value(session, page, start, stop, fallback_width)) {
        return FillOutcome::Preserved;
    }
    return fill_semantic_slot(session, page, start, value, stop, fallback_width, bold, font_size,
                              required)
               ? FillOutcome::Filled
               : FillOutcome::Missing;
}

std::optional<Span> measured_phrase_end(EditSession& session, const PdfPage& page, std::string_view phrase) {
    // Without a measured page semantic_lines would give the walker's view, and slot_after_phrase
    // needs a second, independent reading to compare with its own.
    if (!session.measured_page(page)) {
        return std::nullopt;
    }
    try {
        for (const auto& line : semantic_lines(session, page)) {
            if (line_has_phrase(line, phrase)) {
                if (auto hit = phrase_span_in_line(line, phrase)) {
                    return hit;
                }
            }
        }
    } catch (...) {
    }
    return std::nullopt;
}

// Looks for the label inside single text runs and places the blank by the widths of the characters
// before it. A label split over two runs is not found here, and slot_after_phrase then relies on
// the measured lines.
std::optional<Slot> slot_after_phrase_raw(EditSession& session, const PdfPage& page, std::string_view phrase,
                                           double fallback_width, bool allow_value) {
    const std::u32string p = lower_u(norm(phrase));
    if (p.empty()) {
        return std::nullopt;
    }
    for (const auto& run : walker_runs(session, page)) {
        const std::u32string text = utf8_decode(run.text);
        const std::u32string low = lower_u(run.text);
        const size_t at = low.find(p);
        // Offsets found in the lower-case text are used on the original, so the two must have the
        // same number of code points. A run where lowering changed the length is skipped.
        if (at == std::u32string::npos || low.size() != text.size()) {
            continue;
        }
        const size_t tail_at = at + p.size();
        const std::u32string tail = text.substr(tail_at);
        Slot slot;
        slot.y = run.y;
        slot.size = run.size;
        // A leader takes precedence over a value even if the value is printed before it.
        auto group = find_leader(tail);
        if (!group && allow_value) {
            group = find_value(tail);
        }
        if (group) {
            // The group's offset counts from the end of the label, so tail_at is added to index
            // the whole run. For "Name: ____" and the label "Name:", tail_at is 5, g0 is 6 and g1
            // is 10.
            const size_t g0 = tail_at + group->first, g1 = g0 + group->second;
            slot.x0 = run.x + run_width(text, g0, run);
            slot.x1 = run.x + run_width(text, g1, run);
            // A leader or value narrower than 25 units says little about the room available, so
            // the fallback width replaces its own.
            if (slot.x1 - slot.x0 < 25) {
                slot.x1 = slot.x0 + fallback_width;
            }
            slot.existing = utf8_encode(text.substr(g0, g1 - g0));
        } else {
            // Nothing was recognised after the label, so existing stays empty. The smart functions
            // take that as the sign to look for other printed words before drawing.
            slot.x0 = run.x + run_width(text, tail_at, run) + 3;
            slot.x1 = slot.x0 + fallback_width;
        }
        return slot;
    }
    return std::nullopt;
}

std::optional<Slot> slot_after_phrase(EditSession& session, const PdfPage& page, std::string_view phrase,
                                      double fallback_width, bool allow_value) {
    auto slot = slot_after_phrase_raw(session, page, phrase, fallback_width, allow_value);
    auto m = measured_phrase_end(session, page, phrase);
    if (slot && m) {
        // Baselines within 2.5 units are taken to be the same label. The slot then starts behind
        // the measured end of the label, unless 8 units or less would remain. A slot from 100 to
        // 200 with the label ending at 110 becomes 113 to 200.
        if (std::fabs(slot->y - m->y) <= 2.5) {
            const double x0 = std::max(slot->x0, m->x1 + 3.0);
            if (x0 < slot->x1 - 8.0) {
                slot->x0 = x0;
            }
        }
        return slot;
    }
    // The walker found no label, so the slot is built from the measured one alone, with the
    // fallback width and no existing text.
    if (m) {
        Slot s;
        s.x0 = m->x1 + 3.0;
        s.x1 = s.x0 + fallback_width;
        s.y = m->y;
        s.size = m->size;
        return s;
    }
    return slot;
}

namespace {

// Patch and value of a slot after a label.
void draw_after_phrase(EditSession& session, const PdfPage& page, const Slot& slot,
                       std::string_view value, std::optional<double> font_size, bool bold,
                       std::optional<double> max_width, double y_offset) {
    const double width = std::max(24.0, slot.x1 - slot.x0);
    const double fs = font_size ? *font_size : clamp(slot.size * 0.92, 7.6, 9.4);
    // The offset is added to the text's y alone, and the patch stays on the slot's own baseline. A
    // given max_width replaces the width derived from the slot.
    white_patch_and_text(session, page, slot, 2, 1, slot.y + y_offset, value, fs, bold,
                         max_width ? *max_width : std::max(20.0, width - 2), 0.60);
}

// For an optional field the false result can be returned directly by a fill function. For a
// required one the call does not return.
bool missing_after_phrase(std::string_view phrase, bool required) {
    if (required) {
        throw LayoutError("Required field anchor not found: " + std::string(phrase) +
                          ". Manual review required.");
    }
    return false;
}

}  // namespace

// Like fill_semantic_slot, this covers whatever follows the label. The check for a printed value
// is in smart_fill_slot_after_phrase.
bool fill_slot_after_phrase(EditSession& session, const PdfPage& page, std::string_view phrase,
                            std::string_view value, double fallback_width,
                            std::optional<double> font_size, bool bold,
                            std::optional<double> max_width, double y_offset, bool required) {
    auto slot = slot_after_phrase(session, page, phrase, fallback_width);
    if (!slot) {
        return missing_after_phrase(phrase, required);
    }
    draw_after_phrase(session, page, *slot, value, font_size, bold, max_width, y_offset);
    return true;
}

FillOutcome smart_fill_slot_after_phrase(EditSession& session, const PdfPage& page,
                                         std::string_view phrase, std::string_view value,
                                         double fallback_width, std::optional<double> font_size,
                                         bool bold, std::optional<double> max_width,
                                         double y_offset, bool required) {
    if (norm(value).empty()) {
        return FillOutcome::Missing;
    }
    auto slot = slot_after_phrase(session, page, phrase, fallback_width);
    if (!slot) {
        // Called for its exception when the field is required. An optional field goes on to the
        // Missing result.
        missing_after_phrase(phrase, required);
        return FillOutcome::Missing;
    }
    // The existing text may be a leader or a recognised value: "........" is blank and may be
    // covered, "12/05/2024" is kept.
    if (!slot->existing.empty() && !is_blank_placeholder_text(slot->existing)) {
        return FillOutcome::Preserved;
    }
    // A word printed after the label (not a leader, number or date) is a
    // value too: covering it would destroy what the RFP shows.
    if (slot->existing.empty() && after_label_holds_value(session, page, *slot)) {
        return FillOutcome::Preserved;
    }
    draw_after_phrase(session, page, *slot, value, font_size, bold, max_width, y_offset);
    return FillOutcome::Filled;
}

FillOutcome smart_fill_preferred_blank(EditSession& session, const PdfPage& page,
                                       std::string_view phrase, std::string_view value,
                                       const OptPhrase& stop, double fallback_width,
                                       std::optional<double> font_size, bool bold, bool required) {
    // With a stop label the slot is bounded by the next label on the line. Without one it is taken
    // from the leader, value or space right after the phrase.
    if (stop) {
        return smart_fill_semantic_slot(session, page, phrase, value, stop, fallback_width, bold,
                                        font_size, required);
    }
    return smart_fill_slot_after_phrase(session, page, phrase, value, fallback_width, font_size,
                                        bold, std::nullopt, 0, required);
}

FillOutcome smart_fill_annexure_same_size(EditSession& session, const PdfPage& page,
                                          std::string_view phrase, std::string_view value,
                                          const OptPhrase& stop, double fallback_width, bool bold,
                                          bool required, double min_hscale) {
    if (norm(value).empty()) {
        return FillOutcome::Missing;
    }
    // Covers both ways of finding the slot below. The route without a stop label tests again,
    // because slot_after_phrase may place its slot differently from the area read here.
    if (slot_has_prefilled_value(session, page, phrase, stop, fallback_width)) {
        return FillOutcome::Preserved;
    }
    std::optional<Slot> slot;
    if (stop) {
        // For a required field this call throws by itself, so the exception further down serves
        // the route without a stop label.
        slot = semantic_slot_between(session, page, phrase, stop, fallback_width, required);
    } else {
        slot = slot_after_phrase(session, page, phrase, fallback_width);
        if (slot) {
            if (!slot->existing.empty() && !is_blank_placeholder_text(slot->existing)) {
                return FillOutcome::Preserved;
            }
            if (slot->existing.empty() && after_label_holds_value(session, page, *slot)) {
                return FillOutcome::Preserved;
            }
            slot->existing.clear();
        }
    }
    if (!slot) {
        if (required) {
            throw LayoutError("Required field anchor not found: " + std::string(phrase) +
                              ". Manual review required.");
        }
        return FillOutcome::Missing;
    }
    const double width = std::max(24.0, slot->x1 - slot->x0);
    // The slot's size is kept, without the reduction the other fill functions apply, and is
    // limited to 7 to 10.6. Size 10 stays 10 here and would be 9.2 there.
    const double fs = clamp(slot->size, 7.0, 10.6);
    white_patch_and_text(session, page, *slot, 2, 2, slot->y, value, fs, bold,
                         std::max(20.0, width - 4), min_hscale);
    return FillOutcome::Filled;
}

std::string region_original_text(EditSession& session, const PdfPage& page, double x0, double y0, double x1, double y1) {
    std::vector<PrintedWord> words;
    try {
        words = printed_words(session, page);
    } catch (...) {
        return {};
    }
    std::vector<const PrintedWord*> inside;
    for (const auto& w : words) {
        // A word belongs to the region if its centre is inside, so one that crosses the edge is
        // counted by where its larger part lies.
        if (w.cx() >= x0 && w.cx() <= x1 && w.cy() >= y0 && w.cy() <= y1) {
            inside.push_back(&w);
        }
    }
    // Reading order: top line first (MuPDF's top y rounded to 0.1), then x.
    std::stable_sort(inside.begin(), inside.end(), [](const PrintedWord* a, const PrintedWord* b) {
        // Negating the top makes higher words sort first. Rounding puts words of one line on the
        // same key, so that their left edges decide.
        const double ta = -round1(a->top), tb = -round1(b->top);
        if (ta != tb)
            return ta < tb;
        return a->left < b->left;
    });
    return joined_text(inside);
}

// One letter or digit is enough, so a prompt such as "<name>" counts as a real value here,
// although is_blank_placeholder_text calls it blank.
bool region_has_real_value(EditSession& session, const PdfPage& page, double x0, double y0, double x1, double y1) {
    for (char32_t c : utf8_decode(region_original_text(session, page, x0, y0, x1, y1))) {
        if (is_ascii_alnum(c) || is_devanagari(c)) {
            return true;
        }
    }
    return false;
}

// Collects the placeholder's boxes, reads the text under them, and then patches and writes. It
// needs a measured page and does nothing without one or with an empty value. The result counts
// values written, not boxes, so two boxes handled as a pair add one.
int replace_blank_placeholder_all(EditSession& session, const PdfPage& page,
                                  std::string_view placeholder, std::string_view value,
                                  double font_size, bool bold) {
    MeasuredPage* mp = session.measured_page(page);
    if (value.empty() || !mp) {
        return 0;
    }
    std::vector<fz_rect> rects;
    std::set<std::tuple<long, long, long, long>> seen;
    for (const auto& r : phrase_rects(session, page, placeholder)) {
        // Boxes equal to a hundredth of a unit count as one hit, so the value is not written twice
        // in one place.
        auto key = std::make_tuple(std::lround(r.x0 * 100), std::lround(r.y0 * 100),
                                   std::lround(r.x1 * 100), std::lround(r.y1 * 100));
        if (seen.insert(key).second) {
            rects.push_back(r);
        }
    }
    // Kept in step with rects, so texts[i] is the text under rects[i]. All of it is read before
    // the first patch, and a failure here returns with the page unchanged.
    std::vector<std::string> texts;
    try {
        for (const auto& r : rects) {
            std::string t;
            for (const auto& span : mp->spans()) {
                for (const auto& ch : span.chars) {
                    const double cx = (ch.box.x0 + ch.box.x1) / 2, cy = (ch.box.y0 + ch.box.y1) / 2;
                    if (cx >= r.x0 && cx <= r.x1 && cy >= r.y0 && cy <= r.y1) {
                        utf8_append(t, ch.c);
                    }
                }
                // Separates the characters of neighbouring spans, which would otherwise run
                // together into one word.
                if (!t.empty() && t.back() != ' ')
                    t.push_back(' ');
            }
            texts.push_back(ascii_lower(norm(t)));
        }
    } catch (...) {
        return 0;
    }
    const double H = mp->height();
    // Covers a box with a margin of one unit on the left and right. The minimum width matters for
    // boxes that will receive text: write allows at least 28 units, so the patch must reach as
    // far.
    auto blank = [&](const fz_rect& r, double min_width) {
        const double y = H - r.y1 + 1.7;
        rect_fill(session, page, r.x0 - 1, y - 2,
                  std::max(min_width, static_cast<double>(r.x1 - r.x0) + 2),
                  std::max(11.0, static_cast<double>(r.y1 - r.y0) + 3));
    };
    auto write = [&](const fz_rect& r) {
        add_text_fitted(session, page, r.x0, H - r.y1 + 1.7, value, font_size, bold,
                        std::max(28.0, static_cast<double>(r.x1 - r.x0)), BLACK, 0.52);
    };
    int count = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        const bool name_only = texts[i].find("name") != std::string::npos &&
                               texts[i].find("district") == std::string::npos;
        // A box with "name" followed by one with "district" is handled as one placeholder in two
        // pieces. Both are blanked, the value goes into the second, and the extra step of i keeps
        // that box from being filled again. Boxes reading "name", "district" and "name district"
        // give a count of 2.
        if (name_only && i + 1 < rects.size() &&
            texts[i + 1].find("district") != std::string::npos) {
            blank(rects[i], 0);
            blank(rects[i + 1], 28);
            write(rects[i + 1]);
            ++count;
            ++i;
            continue;
        }
        blank(rects[i], 28);
        write(rects[i]);
        ++count;
    }
    return count;
}

}  // namespace ovn::pdfedit
