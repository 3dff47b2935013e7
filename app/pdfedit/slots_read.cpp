#include "app/pdfedit/slots_p.h"

#include <algorithm>
#include <cmath>

#include "app/pdfedit/measured_page.h"
#include "app/pdfedit/text_util.h"

namespace ovn::pdfedit {

using namespace detail;

namespace {

std::vector<PrintedWord> measured_words(MeasuredPage* mp) {
    std::vector<PrintedWord> out;
    const double H = mp->height();
    for (const auto& w : mp->words()) {
        out.push_back(PrintedWord{w.text, w.box.x0, w.box.x1, H - w.box.y1, H - w.box.y0});
    }
    return out;
}

// Words of the walker's runs, measured with the fonts' width tables. Used
// where MuPDF cannot read the page, so that a printed value is still seen.
std::vector<PrintedWord> walker_words(EditSession& session, const PdfPage& page) {
    std::vector<PrintedWord> out;
    for (const auto& run : walker_runs(session, page)) {
        const std::u32string u = utf8_to_u32(run.text);
        size_t k = 0;
        while (k < u.size()) {
            while (k < u.size() && is_white_space(u[k]))
                ++k;
            const size_t b = k;
            while (k < u.size() && !is_white_space(u[k]))
                ++k;
            if (k == b) {
                break;
            }
            PrintedWord w;
            w.text = u32_to_utf8(u.substr(b, k - b));
            w.left = run.x + font_run_width(u32_to_utf8(u.substr(0, b)), run.font.get(), run.size);
            w.right =
                run.x + font_run_width(u32_to_utf8(u.substr(0, k)), run.font.get(), run.size);
            w.bottom = run.y - 0.2 * run.size;
            w.top = run.y + 0.8 * run.size;
            out.push_back(std::move(w));
        }
    }
    return out;
}

}  // namespace

std::vector<PrintedWord> printed_words(EditSession& session, const PdfPage& page) {
    if (MeasuredPage* mp = session.measured_page(page)) {
        try {
            return measured_words(mp);
        } catch (const pdf::PdfError&) {
            // fall through to the walker
        }
    }
    return walker_words(session, page);
}

namespace {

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

std::string join_words(std::vector<const PrintedWord*> words) {
    std::stable_sort(words.begin(), words.end(),
                     [](const PrintedWord* a, const PrintedWord* b) { return a->left < b->left; });
    return joined_text(words);
}

// Words that start inside a slot box (bottom-left coordinates), left to
// right, up to the first word that reads as the next label ("Place:"). A
// word running past the box's end still belongs to the slot it starts in.
std::vector<const PrintedWord*> slot_box_words(const std::vector<PrintedWord>& words, double left,
                                               double right, double bottom, double top) {
    std::vector<const PrintedWord*> inside;
    for (const auto& w : words) {
        if (w.left >= left - 1 && w.left <= right + 1 && w.cy() >= bottom && w.cy() <= top) {
            inside.push_back(&w);
        }
    }
    std::stable_sort(inside.begin(), inside.end(),
                     [](const PrintedWord* a, const PrintedWord* b) { return a->left < b->left; });
    std::vector<const PrintedWord*> kept;
    for (const auto* w : inside) {
        if (!w->text.empty() && w->text.back() == ':') {
            break;
        }
        kept.push_back(w);
    }
    return kept;
}

// A dot or underscore leader: three or more of _ . … · in a row.
bool holds_leader(std::string_view word) {
    int run = 0;
    for (char32_t c : utf8_to_u32(word)) {
        run = (c == '_' || c == '.' || c == 0x2026 || c == 0x00B7) ? run + 1 : 0;
        if (run >= 3) {
            return true;
        }
    }
    return false;
}

// A format hint such as "(DD/MM/YYYY)" or "(Location)".
bool bracketed_hint(std::string_view word) {
    return word.size() >= 2 && word.front() == '(' && word.back() == ')';
}

// The words in a slot and where its box starts.
struct SlotWords {
    std::vector<const PrintedWord*> words;  // left to right
    double left = 0;
    double size = 9;
    bool bounded = false;  // a stop label ends the slot
};

// The slot between `start` and `stop` read from MuPDF's words; none when
// the page is not measured.
std::optional<SlotWords> measured_slot_words(EditSession& session, const PdfPage& page,
                                             std::string_view start, const OptPhrase& stop,
                                             double fallback_width,
                                             std::vector<PrintedWord>& storage) {
    MeasuredPage* mp = session.measured_page(page);
    if (!mp) {
        return std::nullopt;
    }
    const auto starts = phrase_rects(session, page, start);
    if (starts.empty()) {
        return SlotWords{};
    }
    fz_rect a{};
    double right = 0;
    bool paired = false;
    if (stop) {
        double best = 0;
        for (const auto& ra : starts) {
            for (const auto& rb : phrase_rects(session, page, *stop)) {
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
        // MuPDF can give one rectangle per word of the phrase: the lowest,
        // then right-most piece is its end.
        a = starts.front();
        for (const auto& r : starts) {
            if (round1(r.y0) > round1(a.y0) || (round1(r.y0) == round1(a.y0) && r.x1 > a.x1)) {
                a = r;
            }
        }
        right = a.x1 + 0.5 + fallback_width;
    }
    storage = measured_words(mp);
    const double H = mp->height();
    SlotWords out;
    out.left = a.x1 + 0.5;
    out.size = a.y1 - a.y0;
    out.bounded = paired;
    out.words = slot_box_words(storage, out.left, right, H - a.y1 - 2.5, H - a.y0 + 2.5);
    return out;
}

// The same read from the walker's runs, for pages MuPDF does not measure.
SlotWords walker_slot_words(EditSession& session, const PdfPage& page, std::string_view start,
                            const OptPhrase& stop, double fallback_width,
                            std::vector<PrintedWord>& storage) {
    for (const auto& line : semantic_lines(session, page)) {
        auto s = phrase_span_in_line(line, start);
        if (!s) {
            continue;
        }
        SlotWords out;
        double right = s->x1 + 0.5 + fallback_width;
        if (stop) {
            auto e = phrase_span_in_line(line, *stop);
            if (e && e->x0 > s->x1) {
                right = e->x0 - 0.5;
                out.bounded = true;
            }
        }
        out.size = s->size > 0 ? s->size : 9;
        out.left = s->x1 + 0.5;
        storage = walker_words(session, page);
        out.words = slot_box_words(storage, out.left, right, s->y - 0.5 * out.size,
                                   s->y + out.size);
        return out;
    }
    return SlotWords{};
}

// The slot's words: MuPDF's when the page is measured and readable, else
// the walker's, so that a value printed there is not covered.
SlotWords slot_words(EditSession& session, const PdfPage& page, std::string_view start,
                     const OptPhrase& stop, double fallback_width,
                     std::vector<PrintedWord>& storage) {
    try {
        if (auto m = measured_slot_words(session, page, start, stop, fallback_width, storage)) {
            return *m;
        }
    } catch (const pdf::PdfError&) {
        // MuPDF could not read the page: read the walker's text instead
    }
    try {
        return walker_slot_words(session, page, start, stop, fallback_width, storage);
    } catch (const pdf::PdfError&) {
        return SlotWords{};
    }
}

// Whether the words of a slot are a value the RFP prints. A leader first
// (after a format hint such as "(DD/MM/YYYY)" is set aside), or a short
// prefix such as "M/s" before a leader, leaves the slot blank; so does a
// word far along an unbounded slot, which is a caption ("Seal") and not a
// value: a value starts right after its label.
bool words_hold_value(std::vector<const PrintedWord*> words, double left, double size,
                      bool bounded) {
    std::erase_if(words, [](const PrintedWord* w) { return bracketed_hint(w->text); });
    if (words.empty() || holds_leader(words.front()->text)) {
        return false;
    }
    if (words.size() >= 2 && utf8_to_u32(words.front()->text).size() <= 4 &&
        holds_leader(words[1]->text)) {
        return false;
    }
    if (!bounded && words.front()->left - left > std::max(2.0 * size, 18.0)) {
        return false;
    }
    return !is_blank_placeholder_text(join_words(words));
}

}  // namespace

bool detail::after_label_holds_value(EditSession& session, const PdfPage& page, const Slot& slot) {
    const double size = slot.size > 0 ? slot.size : 9;
    const std::vector<PrintedWord> words = printed_words(session, page);
    return words_hold_value(
        slot_box_words(words, slot.x0 - 0.5, slot.x1, slot.y - 0.5 * size, slot.y + size),
        slot.x0, size, false);
}

std::string detail::slot_existing_text(EditSession& session, const PdfPage& page,
                                       std::string_view start, const OptPhrase& stop,
                                       double fallback_width) {
    std::vector<PrintedWord> storage;
    return join_words(slot_words(session, page, start, stop, fallback_width, storage).words);
}

bool detail::is_blank_placeholder_text(std::string_view text) {
    const std::string n = norm(text);
    if (n.empty()) {
        return true;
    }
    const std::u32string u = utf8_to_u32(n);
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

bool slot_has_prefilled_value(EditSession& session, const PdfPage& page, std::string_view start,
                              const OptPhrase& stop, double fallback_width) {
    std::vector<PrintedWord> storage;
    const SlotWords slot = slot_words(session, page, start, stop, fallback_width, storage);
    return words_hold_value(slot.words, slot.left, slot.size, slot.bounded);
}

std::string detail::region_original_text(EditSession& session, const PdfPage& page, double x0, double y0, double x1, double y1) {
    std::vector<PrintedWord> words;
    try {
        words = printed_words(session, page);
    } catch (const pdf::PdfError&) {
        return {};
    }
    std::vector<const PrintedWord*> inside;
    for (const auto& w : words) {
        if (w.cx() >= x0 && w.cx() <= x1 && w.cy() >= y0 && w.cy() <= y1) {
            inside.push_back(&w);
        }
    }
    // Reading order: top line first (MuPDF's top y rounded to 0.1), then x.
    std::stable_sort(inside.begin(), inside.end(), [](const PrintedWord* a, const PrintedWord* b) {
        const double ta = -round1(a->top), tb = -round1(b->top);
        if (ta != tb)
            return ta < tb;
        return a->left < b->left;
    });
    return joined_text(inside);
}

bool region_has_real_value(EditSession& session, const PdfPage& page, double x0, double y0, double x1, double y1) {
    for (char32_t c : utf8_to_u32(region_original_text(session, page, x0, y0, x1, y1))) {
        if (is_ascii_alnum(c) || is_devanagari(c)) {
            return true;
        }
    }
    return false;
}

}  // namespace ovn::pdfedit
