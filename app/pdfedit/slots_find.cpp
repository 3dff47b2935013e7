/*
 * Works out where on a page a value belongs, as a Slot giving the left and right edges, the
 * baseline height and the text size, from the label printed before it. Two sources feed it:
 * MuPDF's rectangles, whose y grows downward and is turned over with the page height, and the
 * lines and runs of the walker. The functions that look between two labels ask MuPDF first and
 * fall back to the walker's lines. The one that looks after a single label starts from the raw run
 * and then corrects it by the measured end of the phrase.
 */
#include "app/pdfedit/slots_p.h"

#include <algorithm>
#include <cmath>

#include "app/pdfedit/measured_page.h"
#include "app/pdfedit/text_util.h"

namespace ovn::pdfedit {

namespace detail {

double clamp(double v, double lo, double hi) {
    return std::max(lo, std::min(hi, v));
}

// Rounds to one decimal, so 12.34 becomes 12.3. The reading code compares rounded heights to treat
// nearly equal ones as the same line.
double round1(double v) {
    return std::round(v * 10.0) / 10.0;
}

}  // namespace detail

using namespace detail;

namespace {

std::u32string lower_u(std::string_view s) {
    return utf8_to_u32(lower_text(s));
}

// Width of the first `n` characters of a run. `n` counts code points, so the cut is made on the
// UTF-32 text before it is encoded again for the font's width table.
double run_width(const std::u32string& text, size_t n, const PlacedRun& run) {
    return font_run_width(u32_to_utf8(std::u32string_view(text).substr(0, n)), run.font.get(),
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
        if (j - i >= 3) {
            return std::make_pair(i, j - i);
        }
        // A run of one or two is skipped whole. In "a..b...." the pair at 1 is passed over and the
        // result is (4, 4). A lone … counts as one character, not three.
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

// Gives the first place where a value starts: " Rs 1,200.50" yields (4, 8). A plain number such as
// "500" is no value, because at least one separator followed by a letter or digit is needed.
std::optional<std::pair<size_t, size_t>> find_value(const std::u32string& tail) {
    for (size_t i = 0; i < tail.size(); ++i) {
        if (size_t n = match_value_at(tail, i)) {
            return std::make_pair(i, n);
        }
    }
    return std::nullopt;
}

}  // namespace

// The height used to turn MuPDF's y over has to come from the same measurement as its rectangles,
// so the page's own height serves only when nothing was measured.
double frame_height(EditSession& session, const PdfPage& page) {
    if (MeasuredPage* mp = session.measured_page(page)) {
        return mp->height();
    }
    return page_height(page);
}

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
            // Each start is tried with each stop, and the closest pair on one line wins. The sums
            // of the edges may differ by 5, which lets the centres differ by 2.5. A start ending
            // at 100 and a stop beginning at 160 give a slot from 101.5 to 158.
            for (const auto& rb : phrase_rects(session, page, *stop)) {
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
    // With no stop, or none that pairs, the slot follows the first start and takes the fallback
    // width. A missing stop therefore does not make the search fail.
    if (!paired) {
        slot.x0 = a.x1 + 1.5;
        slot.x1 = slot.x0 + fallback_width;
    }
    // The label's bottom edge, turned over and raised by 1.7, serves as the baseline. A label 12
    // high gives size 10.8, and the result is held between 7 and 12.
    slot.y = H - a.y1 + 1.7;
    slot.size = clamp((a.y1 - a.y0) * 0.90, 7.0, 12.0);
    return slot;
}

std::optional<Slot> semantic_slot_between(EditSession& session, const PdfPage& page, std::string_view start,
                                          const OptPhrase& stop, double fallback_width,
                                          bool required) {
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
                // A stop counts only when it leaves 24 or more. With the slot starting at 106, a
                // stop at 137 gives exactly 24 and is accepted, while one at 130 leaves 17 and the
                // fallback width is used.
                bounded = slot.x1 - slot.x0 >= 24;
            }
        }
        if (!bounded) {
            slot.x1 = slot.x0 + fallback_width;
        }
        return slot;
    }
    // Reached only when neither source holds the start label. An absent stop never raises the
    // error.
    if (required) {
        throw LayoutError("Required layout field not found between \"" + std::string(start) +
                          "\" and \"" + (stop ? *stop : std::string()) +
                          "\". Manual review required.");
    }
    return std::nullopt;
}

// A MuPDF failure while the lines are read counts as no measurement, so the caller can still use
// the raw run.
std::optional<Span> detail::measured_phrase_end(EditSession& session, const PdfPage& page, std::string_view phrase) {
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
    } catch (const pdf::PdfError&) {
    }
    return std::nullopt;
}

std::optional<Slot> detail::slot_after_phrase_raw(EditSession& session, const PdfPage& page, std::string_view phrase,
                                           double fallback_width, bool allow_value) {
    const std::u32string p = lower_u(norm(phrase));
    if (p.empty()) {
        return std::nullopt;
    }
    for (const auto& run : walker_runs(session, page)) {
        const std::u32string text = utf8_to_u32(run.text);
        const std::u32string low = lower_u(run.text);
        const size_t at = low.find(p);
        // `at` is an index into the lowercased text but is used to cut the original, so a run
        // whose length changes in lowercasing cannot be used.
        if (at == std::u32string::npos || low.size() != text.size()) {
            continue;
        }
        const size_t tail_at = at + p.size();
        const std::u32string tail = text.substr(tail_at);
        Slot slot;
        slot.y = run.y;
        slot.size = run.size;
        // A leader is preferred to a printed value. In "Name: ......" after "Name", the tail gives
        // (2, 6), so the slot covers characters 6 to 12 of the run.
        auto group = find_leader(tail);
        if (!group && allow_value) {
            group = find_value(tail);
        }
        if (group) {
            const size_t g0 = tail_at + group->first, g1 = g0 + group->second;
            slot.x0 = run.x + run_width(text, g0, run);
            slot.x1 = run.x + run_width(text, g1, run);
            if (slot.x1 - slot.x0 < 25) {
                slot.x1 = slot.x0 + fallback_width;
            }
            slot.existing = u32_to_utf8(text.substr(g0, g1 - g0));
        } else {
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
        // The two sources must agree on the line within 2.5 before the start is moved. It moves
        // only to the right, and only if more than 8 stays free: for a slot from 100 to 160, a
        // phrase ending at 104 moves the start to 107, while one ending at 150 changes nothing.
        if (std::fabs(slot->y - m->y) <= 2.5) {
            const double x0 = std::max(slot->x0, m->x1 + 3.0);
            if (x0 < slot->x1 - 8.0) {
                slot->x0 = x0;
            }
        }
        return slot;
    }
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

}  // namespace ovn::pdfedit
