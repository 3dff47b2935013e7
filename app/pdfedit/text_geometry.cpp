/*
 * Finds where text sits on a PDF page, so that callers can anchor things to a phrase. Positions
 * come from two sources: the runs walk_text yields, put into page space by cm_place, and the
 * characters MuPDF measures on the registered page. Both become PlacedRun, whose cx holds the
 * edges of the characters when they are known one by one. The anchor functions first match a
 * phrase against single walked runs; semantic_lines instead groups runs into lines, measured ones
 * first, and phrase_span_in_line searches those, so a phrase split over several runs can still be
 * found. This code keeps no state of its own between calls.
 */
#include "app/pdfedit/text_geometry.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "app/pdfedit/measured_page.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/text_util.h"

namespace ovn::pdfedit {

namespace {

bool is_blank(std::string_view s) {
    return norm(s).empty();
}

// Works on code points, not bytes, so a multi-byte space at either end is removed whole. White
// space inside the text stays as it is.
std::string trim(std::string_view s) {
    return norm(s).empty() ? std::string() : [&] {
        const std::u32string u = utf8_to_u32(s);
        size_t b = 0, e = u.size();
        while (b < e && is_white_space(u[b]))
            ++b;
        while (e > b && is_white_space(u[e - 1]))
            --e;
        return u32_to_utf8(u.substr(b, e - b));
    }();
}

// `from` and `to` count code points, not bytes. An empty range gives 0, which is what a phrase at
// the very start of its run needs for its left offset.
double width_of(const std::u32string& text, size_t from, size_t to, const FontInfo* font,
                double size) {
    if (from >= to) {
        return 0;
    }
    return font_run_width(u32_to_utf8(std::u32string_view(text).substr(from, to - from)), font,
                           size);
}

// The best run so far in anchor_in_runs. The score of -1 means no match yet, so any accepted run
// beats it.
struct Candidate {
    TextSpan span;
    double score = -1;
};

// anchor_span over runs already walked.
TextSpan anchor_in_runs(const std::vector<PlacedRun>& runs, std::string_view phrase,
                        const std::optional<TextSpan>& fallback) {
    const std::u32string p = utf8_to_u32(lower_text(norm(phrase)));
    std::vector<std::string> tokens;
    // Words of one or two bytes are left out, since they would turn up inside many unrelated runs
    // and inflate the ratio below.
    for (auto& t : az09_tokens(lower_text(norm(phrase)))) {
        if (t.size() > 2) {
            tokens.push_back(t);
        }
    }
    Candidate best;
    for (const auto& run : runs) {
        const std::string low = lower_text(run.text);
        // lower_text maps code point by code point, so an index found in the lower-cased text is
        // valid in `utext` too. The widths are then taken from the original letters, whose
        // advances can differ from the lower-case ones.
        const std::u32string ulow = utf8_to_u32(low);
        const std::u32string utext = utf8_to_u32(run.text);
        double score = -1;
        TextSpan cand;
        const size_t i = p.empty() ? std::u32string::npos : ulow.find(p);
        if (i != std::u32string::npos) {
            cand.x0 = run.x + width_of(utext, 0, i, run.font.get(), run.size);
            cand.x1 = cand.x0 + width_of(utext, i, i + p.size(), run.font.get(), run.size);
            // Above any word ratio, which ends at 100, so a run holding the whole phrase wins over
            // partial matches wherever it stands.
            score = 1000;
        } else {
            int hits = 0;
            for (const auto& t : tokens) {
                if (low.find(t) != std::string::npos) {
                    ++hits;
                }
            }
            // The divisor is at least 1, so a phrase without usable words gives ratio 0 and is
            // skipped. With three words, two found give 0.67 and a score of about 67; with two
            // words, one found gives 0.5 and the run is passed over.
            const double ratio =
                static_cast<double>(hits) / static_cast<double>(std::max<size_t>(1, tokens.size()));
            if (ratio < 0.55) {
                continue;
            }
            // A partial match has no single place inside the run, so the span covers all of it.
            cand.x0 = run.x;
            cand.x1 = run.x + font_run_width(run.text, run.font.get(), run.size);
            score = ratio * 100;
        }
        // Strictly greater, so among equal scores the earliest run is kept.
        if (score > best.score) {
            cand.y = run.y;
            cand.size = run.size;
            // The text of the whole run, not just the phrase; require_anchor_span compares phrases
            // against it.
            cand.text = run.text;
            best.span = cand;
            best.score = score;
        }
    }
    if (best.score >= 0) {
        return best.span;
    }
    if (fallback) {
        return *fallback;
    }
    return TextSpan{0, 0, 0, 10, ""};
}

struct Recorded {
    char32_t c;
    double left, right, size;
};

}  // namespace

std::string lower_text(std::string_view s) {
    std::u32string u = utf8_to_u32(s);
    for (auto& c : u) {
        c = lower_cp(c);
    }
    return u32_to_utf8(u);
}

// Maps the origin of the text matrix through `cm` and scales the font size by the square root of
// the area factor, which gives one size even when x and y scale differently. With a = d = 2, e = f
// = 0 and a text origin of (10, 5), the result is (20, 10), and size 12 becomes 24, as the
// determinant is 4. `default_size` stands in for a size of zero or less.
Placement cm_place(const fz_matrix& cm, const fz_matrix& tm, double size, double default_size) {
    const double tx = tm.e, ty = tm.f;
    Placement p;
    p.x = tx * cm.a + ty * cm.c + cm.e;
    p.y = tx * cm.b + ty * cm.d + cm.f;
    double det = std::fabs(static_cast<double>(cm.a) * cm.d - static_cast<double>(cm.b) * cm.c);
    // A collapsed or non-finite matrix would give size 0 or a meaningless one; factor 1 keeps the
    // font size as given.
    if (det == 0 || !std::isfinite(det)) {
        det = 1;
    }
    p.size = (size > 0 ? size : default_size) * std::sqrt(det);
    return p;
}

// Sums widths in thousandths of the font size, looked up by code point from `first_char`. A
// missing font, a font without widths or a character outside the table counts 500, so two such
// characters at size 12 measure 12 points.
double font_run_width(std::string_view text, const FontInfo* font, double size) {
    double total = 0;
    for (char32_t c : utf8_to_u32(text)) {
        double w = 500;
        if (font && font->has_widths) {
            const long idx = static_cast<long>(c) - font->first_char;
            if (idx >= 0 && idx < static_cast<long>(font->widths.size())) {
                w = font->widths[static_cast<size_t>(idx)];
            }
        }
        total += w;
    }
    return total * size / 1000.0;
}

// Blank runs are dropped, and runs stay in the order the walk gave them. `complete` may be null;
// when given, it tells whether the walk covered the page, which semantic_lines needs to know.
std::vector<PlacedRun> walker_runs(EditSession& session, const PdfPage& page, bool* complete) {
    WalkResult walk = walk_text(session, page);
    if (complete) {
        *complete = walk.complete;
    }
    std::vector<PlacedRun> out;
    out.reserve(walk.runs.size());
    for (auto& r : walk.runs) {
        if (is_blank(r.text)) {
            continue;
        }
        const Placement pl = cm_place(r.ctm, r.tm, r.font_size, 9);
        PlacedRun run;
        run.x = pl.x;
        run.y = pl.y;
        run.size = pl.size;
        run.font = r.font;
        run.text = std::move(r.text);
        // Where the interpreter put the glyphs, when every character has
        // its place; else the font's widths by code point.
        if (!r.char_em.empty() && r.char_em.size() == utf8_to_u32(run.text).size()) {
            // The pairs are offsets from the run's origin as fractions of the font size: 0.5 at
            // size 12 in a run at x = 100 lands at 106. `cx` is filled completely or left empty,
            // and phrase_span_in_line relies on this by comparing its length with the text.
            for (const auto& [l, rr] : r.char_em)
                run.cx.emplace_back(run.x + l * run.size, run.x + rr * run.size);
            run.x1 = run.cx.back().second;
        } else {
            run.x1 = run.x + font_run_width(run.text, run.font.get(), run.size);
        }
        out.push_back(std::move(run));
    }
    return out;
}

namespace {

// Runs measured by MuPDF on the registered page; empty without one.
std::vector<PlacedRun> measured_runs(EditSession& session, const PdfPage& page) {
    std::vector<PlacedRun> out;
    MeasuredPage* mp = session.measured_page(page);
    if (!mp) {
        return out;
    }
    try {
        const double H = mp->height();
        for (const auto& span : mp->spans()) {
            if (span.chars.empty()) {
                continue;
            }
            PlacedRun run;
            for (const auto& ch : span.chars) {
                append_utf8(run.text, ch.c);
                // One entry for each character appended to the text, so both stay the same length.
                run.cx.emplace_back(ch.box.x0, ch.box.x1);
            }
            if (is_blank(run.text)) {
                continue;
            }
            run.x = span.chars.front().box.x0;
            run.x1 = span.chars.back().box.x1;
            // MuPDF measures y downwards from the top of the page, while walked runs have it
            // growing upwards; the flip puts both in the same direction.
            run.y = H - span.chars.front().origin.y;
            run.size = span.chars.front().size > 0 ? span.chars.front().size : 9;
            auto info = std::make_shared<FontInfo>();
            info->base_font = span.chars.front().font;
            run.font = std::move(info);
            out.push_back(std::move(run));
        }
    } catch (const pdf::PdfError&) {
        // Runs gathered before the error are discarded, so that semantic_lines falls back to the
        // walker instead of working with half a page.
        out.clear();
    }
    return out;
}

}  // namespace

std::vector<TextPosition> text_positions(EditSession& session, const PdfPage& page) {
    WalkResult walk = walk_text(session, page);
    std::vector<TextPosition> out;
    for (const auto& r : walk.runs) {
        std::string t = trim(r.text);
        if (t.empty()) {
            continue;
        }
        const Placement pl = cm_place(r.ctm, r.tm, r.font_size, 10);
        out.push_back(TextPosition{pl.x, pl.y, pl.size, std::move(t)});
    }
    return out;
}

TextSpan anchor_span(EditSession& session, const PdfPage& page, std::string_view phrase,
                     const std::optional<TextSpan>& fallback) {
    return anchor_in_runs(walker_runs(session, page), phrase, fallback);
}

// Tries each phrase on the walked runs and keeps the span whose run shares the most distinct words
// with its phrase; on a tie the earlier phrase wins. If no phrase matches a run, the semantic
// lines are searched, and there the first phrase with a hit decides. Throws LayoutError when both
// fail, so a caller never gets a made-up position.
TextSpan require_anchor_span(EditSession& session, const PdfPage& page, const std::vector<std::string>& phrases,
                             const std::string& label) {
    const std::vector<PlacedRun> runs = walker_runs(session, page);
    std::optional<TextSpan> best;
    long best_score = -1;
    for (const auto& phrase : phrases) {
        // Without a fallback a miss comes back as the zero span, which found() is there to sort
        // out.
        TextSpan s = anchor_in_runs(runs, phrase, std::nullopt);
        if (!s.found()) {
            continue;
        }
        const auto pt = az09_tokens(lower_text(phrase));
        const auto rt = az09_tokens(lower_text(s.text));
        // Sets, so a word repeated in the phrase or the run counts once.
        const std::set<std::string> a(pt.begin(), pt.end()), b(rt.begin(), rt.end());
        long score = 0;
        for (const auto& t : a) {
            score += static_cast<long>(b.count(t));
        }
        if (score > best_score) {
            best_score = score;
            best = std::move(s);
        }
    }
    if (best) {
        return *best;
    }
    if (!phrases.empty()) {
        const auto lines = semantic_lines(session, page);
        for (const auto& phrase : phrases) {
            std::optional<Span> hit;
            for (const auto& line : lines) {
                auto h = phrase_span_in_line(line, phrase);
                // The narrowest hit is the most exact one: phrase_span_in_line may return a whole
                // line when it cannot place the characters.
                if (h && (!hit || h->x1 - h->x0 < hit->x1 - hit->x0)) {
                    hit = h;
                }
            }
            if (hit) {
                return TextSpan{hit->x0, hit->x1, hit->y, hit->size, phrase};
            }
        }
    }
    throw LayoutError("Required layout anchor not found: " + label +
                      ". PDF layout needs manual review; no silent placement was made.");
}

// Returns lines from top to bottom, each with its runs from left to right and their normalised
// texts joined by single spaces. The walker is used only when MuPDF measured nothing, and an
// incomplete walk gives no lines at all rather than a partial page.
std::vector<SemanticLine> semantic_lines(EditSession& session, const PdfPage& page, double y_tol) {
    std::vector<PlacedRun> runs = measured_runs(session, page);
    if (runs.empty()) {
        bool complete = true;
        runs = walker_runs(session, page, &complete);
        if (!complete) {
            return {};
        }
    }
    std::stable_sort(runs.begin(), runs.end(), [](const PlacedRun& a, const PlacedRun& b) {
        if (a.y != b.y) {
            return a.y > b.y;
        }
        return a.x < b.x;
    });
    std::vector<SemanticLine> lines;
    for (auto& run : runs) {
        SemanticLine* target = nullptr;
        for (auto& line : lines) {
            // Compared with the y of the line's first, highest run, which does not move as runs
            // join. With a tolerance of 2, runs at 100 and 99 share a line, but one at 97.5 starts
            // a new one, even though it is only 1.5 below the last.
            if (std::fabs(line.y - run.y) <= y_tol) {
                target = &line;
                break;
            }
        }
        if (!target) {
            lines.emplace_back();
            target = &lines.back();
            target->y = run.y;
        }
        target->runs.push_back(std::move(run));
    }
    for (auto& line : lines) {
        // Runs arrived ordered by y first, so those of slightly different height within one line
        // may be out of x order.
        std::stable_sort(line.runs.begin(), line.runs.end(),
                         [](const PlacedRun& a, const PlacedRun& b) { return a.x < b.x; });
        std::string text;
        for (const auto& r : line.runs) {
            std::string n = norm(r.text);
            if (n.empty()) {
                continue;
            }
            if (!text.empty()) {
                text.push_back(' ');
            }
            text += n;
        }
        line.text = std::move(text);
    }
    return lines;
}

// Lists the letters and digits of all runs in one sequence, each with its edges, and looks for the
// compacted phrase in it. Spaces, punctuation and run borders therefore do not matter: "No. 12"
// split into "No." and "12" is still found. The span runs from the left edge of the first matched
// character to the right edge of the last, with the largest size among them.
std::optional<Span> phrase_span_in_line(const SemanticLine& line, std::string_view phrase) {
    const std::string target = az09_compact(phrase);
    if (target.empty() || line.runs.empty()) {
        return std::nullopt;
    }
    std::vector<Recorded> rec;
    for (const auto& run : line.runs) {
        const std::u32string u = utf8_to_u32(run.text);
        const bool measured = run.cx.size() == u.size();
        double prefix = 0;
        for (size_t k = 0; k < u.size(); ++k) {
            // Without measured edges, the position is the running sum of widths. It advances over
            // skipped characters as well, so a space still shifts the letters after it.
            const double next = measured
                                    ? 0
                                    : prefix + font_run_width(u32_to_utf8(std::u32string(1, u[k])),
                                                               run.font.get(), run.size);
            if (is_alnum_cp(u[k])) {
                if (measured) {
                    rec.push_back({lower_cp(u[k]), run.cx[k].first, run.cx[k].second, run.size});
                } else {
                    rec.push_back({lower_cp(u[k]), run.x + prefix, run.x + next, run.size});
                }
            }
            prefix = next;
        }
    }
    // Written as a sum because `rec.size() - target.size()` would wrap around when the line has
    // fewer characters than the phrase.
    for (size_t s = 0; s + target.size() <= rec.size(); ++s) {
        bool ok = true;
        for (size_t k = 0; k < target.size(); ++k) {
            if (rec[s + k].c != static_cast<char32_t>(target[k])) {
                ok = false;
                break;
            }
        }
        if (ok) {
            double size = 0;
            for (size_t k = 0; k < target.size(); ++k) {
                size = std::max(size, rec[s + k].size);
            }
            return Span{rec[s].left, rec[s + target.size() - 1].right, line.y, size};
        }
    }
    // The line's compacted text can match where the character list did not. No single characters
    // can be pointed at then, so the span covers the whole line.
    if (az09_compact(line.text).find(target) != std::string::npos) {
        double size = 0;
        for (const auto& r : line.runs) {
            size = std::max(size, r.size);
        }
        return Span{line.runs.front().x, line.runs.back().x1, line.y, size};
    }
    return std::nullopt;
}

// Matches whole words in order, with at least one character other than a-z or 0-9 between them.
// "total due" is found in "Total: due", but not in "Subtotal due", where a word character comes
// before it, nor in "totaldue", where nothing separates the words.
bool line_has_phrase(const SemanticLine& line, std::string_view phrase) {
    const auto tokens = az09_tokens(lower_text(norm(phrase)));
    if (tokens.empty()) {
        return false;
    }
    const std::u32string text = utf8_to_u32(lower_text(norm(line.text)));
    auto az09 = [](char32_t c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    auto match_at = [&](size_t pos, const std::string& tok) {
        if (pos + tok.size() > text.size()) {
            return false;
        }
        for (size_t k = 0; k < tok.size(); ++k) {
            if (text[pos + k] != static_cast<char32_t>(tok[k])) {
                return false;
            }
        }
        return true;
    };
    for (size_t s = 0; s < text.size(); ++s) {
        if (s > 0 && is_word_cp(text[s - 1])) {
            continue;
        }
        if (!match_at(s, tokens[0])) {
            continue;
        }
        size_t pos = s + tokens[0].size();
        bool ok = true;
        for (size_t t = 1; t < tokens.size() && ok; ++t) {
            const size_t sep = pos;
            while (pos < text.size() && !az09(text[pos])) {
                ++pos;
            }
            // `pos > sep` demands the separator; match_at itself rejects a position too near the
            // end of the text.
            ok = pos > sep && match_at(pos, tokens[t]);
            pos += tokens[t].size();
        }
        if (ok && (pos >= text.size() || !is_word_cp(text[pos]))) {
            return true;
        }
    }
    return false;
}

// The narrowest hit on the page wins, so an exact match is preferred to a wide whole-line one; at
// equal width the upper line is kept.
std::optional<Span> semantic_phrase_span(EditSession& session, const PdfPage& page, std::string_view phrase) {
    std::optional<Span> best;
    for (const auto& line : semantic_lines(session, page)) {
        auto hit = phrase_span_in_line(line, phrase);
        if (hit && (!best || hit->x1 - hit->x0 < best->x1 - best->x0)) {
            best = hit;
        }
    }
    return best;
}

// Gives the boxes as MeasuredPage::search returns them, without the y flip that measured_runs
// applies. An unregistered page, an empty phrase and a PdfError all give an empty list, so callers
// cannot tell these from a phrase that is not there.
std::vector<fz_rect> phrase_rects(EditSession& session, const PdfPage& page, std::string_view phrase) {
    MeasuredPage* mp = session.measured_page(page);
    if (!mp || phrase.empty()) {
        return {};
    }
    try {
        return mp->search(std::string(phrase));
    } catch (const pdf::PdfError&) {
        return {};
    }
}

}  // namespace ovn::pdfedit
