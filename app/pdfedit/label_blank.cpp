#include "app/pdfedit/label_blank.h"

#include <algorithm>
#include <cmath>

#include "app/common/text.h"
#include "app/common/utf8.h"
#include "app/pdfedit/free_space.h"
#include "app/pdfedit/measured_page.h"
#include "app/pdfedit/slots_p.h"
#include "app/pdfedit/text_font.h"
#include "app/pdfedit/text_util.h"

namespace ovn::pdfedit {

bool is_bracket_placeholder(std::string_view text) {
    const std::string n = norm(text);
    return n.size() >= 3 && n.front() == '<' && n.back() == '>';
}

bool is_leader(std::string_view text) {
    const std::u32string u = utf8_to_u32(norm(text));
    if (u.empty()) {
        return false;
    }
    size_t marks = 0;
    for (char32_t c : u) {
        const bool leader = c == '.' || c == '_' || c == 0x2026 || c == 0x00B7 || c == '-' ||
                            c == 0x2013 || c == 0x2014 || c == 0x2012 || c == 0x2015;
        if (!leader) {
            return false;
        }
        marks += c == 0x2026 ? 3 : 1;
    }
    return marks >= 3;
}

namespace {

// A dash or colon that closes a label ("State  -", "Name :").
bool is_separator(std::string_view text) {
    const std::string n = norm(text);
    return n == "-" || n == ":" || n == ":-" || n == "\u2013" || n == "\u2014" || n == "=";
}

struct RoomWord {
    const PrintedWord* word;
    enum Kind { Leader, Separator, Real } kind;
};

// Vertical rules and thin filled bars crossing the band [lo, hi] of the
// page (bottom-left y), right of x; their x positions, sorted.
std::vector<double> cell_borders(EditSession& session, const PdfPage& page, double x, double lo,
                                 double hi) {
    std::vector<double> xs;
    MeasuredPage* mp = session.measured_page(page);
    if (!mp) {
        return xs;
    }
    try {
        const double H = mp->height();
        for (const DrawingItem& d : mp->drawings()) {
            double bx = 0, top = 0, bottom = 0;
            if (d.kind == DrawingItem::Line) {
                if (std::fabs(d.a.x - d.b.x) > 1.5) {
                    continue;
                }
                bx = (d.a.x + d.b.x) / 2;
                top = H - std::min(d.a.y, d.b.y);
                bottom = H - std::max(d.a.y, d.b.y);
            } else {
                if (d.rect.x1 - d.rect.x0 > 2.5) {
                    // A cell drawn as one rectangle: its sides are the borders.
                    const double rtop = H - d.rect.y0, rbottom = H - d.rect.y1;
                    if (rbottom <= lo + 0.5 && rtop >= hi - 0.5) {
                        for (const double side : {d.rect.x0, d.rect.x1}) {
                            if (side > x) {
                                xs.push_back(side);
                            }
                        }
                    }
                    continue;
                }
                bx = (d.rect.x0 + d.rect.x1) / 2;
                top = H - d.rect.y0;
                bottom = H - d.rect.y1;
            }
            if (bx > x && bottom <= lo + 0.5 && top >= hi - 0.5) {
                xs.push_back(bx);
            }
        }
    } catch (const pdf::PdfError&) {
        return {};
    }
    std::sort(xs.begin(), xs.end());
    // Neighbouring cells share a side: one border.
    xs.erase(std::unique(xs.begin(), xs.end(), [](double a, double b) { return b - a < 2.0; }),
             xs.end());
    return xs;
}

// The cell from x0 to x1 around the band [lo, hi]: up to the nearest
// horizontal rule above and down to the nearest one below (lines, and the
// top and bottom sides of rectangles) that span it; none without both.
std::optional<PageBox> cell_between_rules(EditSession& session, const PdfPage& page, double x0,
                                          double x1, double lo, double hi) {
    MeasuredPage* mp = session.measured_page(page);
    if (!mp) {
        return std::nullopt;
    }
    std::optional<double> top, bottom;
    auto rule_at = [&](double y, double a, double b) {
        if (std::min(a, b) > x0 + 2 || std::max(a, b) < x1 - 2) {
            return;
        }
        if (y >= hi && (!top || y < *top)) {
            top = y;
        }
        if (y <= lo && (!bottom || y > *bottom)) {
            bottom = y;
        }
    };
    try {
        const double H = mp->height();
        for (const DrawingItem& d : mp->drawings()) {
            if (d.kind == DrawingItem::Line) {
                if (std::fabs(d.a.y - d.b.y) <= 1.5) {
                    rule_at(H - (d.a.y + d.b.y) / 2, d.a.x, d.b.x);
                }
            } else {
                rule_at(H - d.rect.y0, d.rect.x0, d.rect.x1);
                rule_at(H - d.rect.y1, d.rect.x0, d.rect.x1);
            }
        }
    } catch (const pdf::PdfError&) {
        return std::nullopt;
    }
    if (!top || !bottom) {
        return std::nullopt;
    }
    return PageBox{x0, *bottom, x1, *top};
}

// The right end of the page's text column: where its printed lines end.
double text_margin_right(const PdfPage& page, const std::vector<PrintedWord>& words) {
    const double W = page_width(page);
    double right = 0;
    for (const auto& w : words) {
        if (w.right <= W - 8) {
            right = std::max(right, w.right);
        }
    }
    return right > 0.5 * W ? right : W - 56;
}

bool ends_label(const PrintedWord& w) {
    return is_leader(w.text) || is_separator(w.text) || is_bracket_placeholder(w.text) ||
           w.text.back() == ':';
}

// The label's end moved past what belongs to it on its line: the rest of
// its wording when a leader, a dash or a colon follows it ("Name of
// Authorized Signatory of Bidder ......" found by its first words), a
// remark in parentheses, the closing colon, and bracketed placeholders,
// which stay printed as the district wrote them.
void extend_label(Span& label, const std::vector<PrintedWord>& words, double lo, double hi) {
    std::vector<const PrintedWord*> after;
    for (const auto& w : words) {
        if (w.cy() >= lo && w.cy() <= hi && w.left >= label.x1 - 0.5) {
            after.push_back(&w);
        }
    }
    std::sort(after.begin(), after.end(),
              [](const PrintedWord* a, const PrintedWord* b) { return a->left < b->left; });
    const double near = 2.0 * std::max(6.0, label.size);
    // True when words from i on run, without a wide gap, into a word that
    // ends a label.
    auto marker_follows = [&](size_t i) {
        for (double end = label.x1; i < after.size(); end = after[i]->right, ++i) {
            if (after[i]->left - end > near) {
                return false;
            }
            if (ends_label(*after[i])) {
                return true;
            }
        }
        return false;
    };
    size_t i = 0;
    while (i < after.size() && after[i]->left - label.x1 <= near) {
        const PrintedWord* w = after[i];
        if (is_leader(w->text) || is_separator(w->text)) {
            break;
        }
        if (is_bracket_placeholder(w->text)) {
            label.x1 = w->right;
            ++i;
            continue;
        }
        if (w->text.front() == '(') {
            size_t j = i;
            while (j < after.size() && after[j]->text.find(')') == std::string::npos) {
                ++j;
            }
            if (j == after.size()) {
                break;
            }
            label.x1 = after[j]->right;
            i = j + 1;
            continue;
        }
        if (w->text.back() == ':') {
            label.x1 = w->right;
            ++i;
            continue;
        }
        if (!marker_follows(i)) {
            break;
        }
        label.x1 = w->right;
        ++i;
    }
}

// The first of `phrases` that a line inside the band prints, on its first
// such line top down: a fuller wording is preferred wherever it stands.
std::optional<std::pair<SemanticLine, Span>> find_label(EditSession& session, const PdfPage& page,
                                                        const std::vector<std::string>& phrases,
                                                        const LabelBand& band) {
    std::vector<SemanticLine> lines = semantic_lines(session, page);
    for (const auto& phrase : phrases) {
        for (auto& line : lines) {
            if (line.y < band.bottom || line.y > band.top) {
                continue;
            }
            auto span = phrase_span_in_line(line, phrase);
            if (span && band.line_start) {
                // Text before it on the line: the first run with ink begins
                // further left than the phrase does.
                const auto first_ink =
                    std::find_if(line.runs.begin(), line.runs.end(),
                                 [](const PlacedRun& r) { return !norm(r.text).empty(); });
                if (first_ink != line.runs.end() && span->x0 > first_ink->x + 0.5 * span->size) {
                    span.reset();
                }
            }
            if (span) {
                return std::make_pair(std::move(line), *span);
            }
        }
    }
    return std::nullopt;
}

// A label that closes its line, whose next line opens with a leader and goes
// on with the sentence: the blank is that leader, up to the first printed
// word after it, whatever room the label's own line has left.
void next_line_blank(EditSession& session, const PdfPage& page,
                     const std::vector<PrintedWord>& words, LabelBlank& blank) {
    const double size = std::max(6.0, blank.label.size);
    for (const auto& line : semantic_lines(session, page)) {
        if (line.y >= blank.label.y - 0.6 * size || line.y < blank.label.y - 2.2 * size) {
            continue;
        }
        std::vector<const PrintedWord*> on;
        for (const auto& w : words) {
            if (w.cy() >= line.y - 0.15 * size && w.cy() <= line.y + 0.65 * size) {
                on.push_back(&w);
            }
        }
        std::sort(on.begin(), on.end(),
                  [](const PrintedWord* a, const PrintedWord* b) { return a->left < b->left; });
        // A line of leaders alone is a writing line of its own (continuation_blanks);
        // a leader inside the sentence the label began is its blank.
        const bool sentence_goes_on = std::any_of(on.begin(), on.end(), [](const PrintedWord* w) {
            return !is_leader(w->text);
        });
        if (on.empty() || !is_leader(on.front()->text) || !sentence_goes_on) {
            return;
        }
        LabelBlank next;
        next.label = blank.label;
        next.next_line_y = line.y;
        next.x0 = on.front()->left + 0.5;
        next.x1 = on.front()->right;
        for (const PrintedWord* w : on) {
            if (!is_leader(w->text)) {
                break;
            }
            next.leaders.push_back({w->left, w->bottom, w->right, w->top});
            next.x1 = w->right;
        }
        blank = std::move(next);
        return;
    }
}

}  // namespace

std::optional<LabelBlank> find_label_blank(EditSession& session, const PdfPage& page,
                                           const std::vector<std::string>& phrases,
                                           const LabelBand& band) {
    const auto found = find_label(session, page, phrases, band);
    if (!found) {
        return std::nullopt;
    }
    Span label = found->second;
    const double size = std::max(6.0, label.size);
    const double lo = label.y - 0.15 * size, hi = label.y + 0.65 * size;
    const std::vector<PrintedWord> words = printed_words(session, page);
    extend_label(label, words, lo, hi);
    LabelBlank blank;
    blank.label = label;
    std::vector<RoomWord> line;
    for (const auto& w : words) {
        if (w.cy() < lo || w.cy() > hi || w.left < label.x1 - 0.5) {
            continue;
        }
        const RoomWord::Kind kind = is_leader(w.text) ? RoomWord::Leader
                                    : is_separator(w.text)            ? RoomWord::Separator
                                                                      : RoomWord::Real;
        line.push_back({&w, kind});
    }
    std::sort(line.begin(), line.end(),
              [](const RoomWord& a, const RoomWord& b) { return a.word->left < b.word->left; });

    const double margin = text_margin_right(page, words);
    const std::vector<double> borders = cell_borders(session, page, label.x1 - 1, lo, hi);
    auto words_between = [&](double a, double b, RoomWord::Kind kind) {
        return std::count_if(line.begin(), line.end(), [&](const RoomWord& r) {
            return r.kind == kind && r.word->left >= a && r.word->left < b;
        });
    };
    double limit = margin;
    double start = label.x1;
    if (!borders.empty()) {
        const double first = borders.front();
        const double next = borders.size() > 1 ? borders[1] : std::max(margin, first);
        const bool own_leaders = words_between(label.x1, first, RoomWord::Leader) > 0;
        const bool next_cell_empty = words_between(first, next, RoomWord::Real) == 0;
        if (!own_leaders && next - first >= 40 && next_cell_empty) {
            // A bordered table: the value belongs in the empty cell right of the label.
            start = first + 1;
            limit = next - 3;
            blank.cell = cell_between_rules(session, page, first, next, lo, hi);
        } else {
            limit = std::min(limit, first - 2.5);
        }
    }

    double x0 = start + 0.45 * size;
    double x1 = limit;
    double cursor = start;
    for (const RoomWord& r : line) {
        const PrintedWord& w = *r.word;
        if (w.left < start - 0.5 || w.left >= limit) {
            continue;
        }
        if (r.kind == RoomWord::Separator && blank.leaders.empty()) {
            // "State   -   <value>": the dash stays, the value follows it.
            x0 = w.right + 0.35 * size;
            cursor = w.right;
            continue;
        }
        if (r.kind == RoomWord::Leader) {
            if (blank.leaders.empty()) {
                x0 = w.left + 0.5;
            }
            blank.leaders.push_back({w.left, w.bottom, w.right, w.top});
            cursor = w.right;
            continue;
        }
        if (blank.leaders.empty() && w.left - cursor <= 1.5 * size) {
            // A word right after the label: the value is printed already.
            for (const RoomWord& v : line) {
                if (v.word->left >= w.left && v.word->left < limit) {
                    blank.existing += (blank.existing.empty() ? "" : " ") + v.word->text;
                }
            }
            x1 = w.right;
            break;
        }
        if (r.kind == RoomWord::Separator) {
            continue;
        }
        x1 = w.left - 0.4 * size;
        break;
    }
    for (const auto& l : blank.leaders) {
        x1 = std::max(x1, l.x1);
    }
    blank.x0 = x0;
    blank.x1 = std::max(x0, x1);
    if (line.empty() && borders.empty()) {
        next_line_blank(session, page, words, blank);
    }
    return blank;
}

std::optional<LabelBlank> LabelRows::next(const std::vector<std::string>& phrases) {
    auto blank = find_label_blank(session_, page_, phrases, band_);
    if (blank) {
        band_.top = blank->baseline() - 0.5;
    }
    return blank;
}

std::vector<LabelBlank> continuation_blanks(EditSession& session, const PdfPage& page,
                                            const LabelBlank& first, double below) {
    std::vector<LabelBlank> rooms;
    const std::vector<PrintedWord> words = printed_words(session, page);
    for (const auto& line : semantic_lines(session, page)) {
        if (line.y >= first.label.y - 1 || line.y <= below + 1 || line.runs.empty()) {
            continue;
        }
        const bool leaders_only =
            std::all_of(line.runs.begin(), line.runs.end(),
                        [](const PlacedRun& r) { return is_leader(r.text); });
        if (!leaders_only || line.runs.front().x <= first.label.x0 + 1) {
            continue;
        }
        const double size = line.runs.front().size;
        LabelBlank room;
        room.label = {line.runs.front().x, line.runs.front().x, line.y, size};
        room.x0 = 1e9;
        room.x1 = first.x1;
        // The leaders as printed: a run's own start may be blanks.
        for (const auto& w : words) {
            if (w.cy() >= line.y - 0.15 * size && w.cy() <= line.y + 0.65 * size &&
                is_leader(w.text)) {
                room.leaders.push_back({w.left, w.bottom, w.right, w.top});
                room.x0 = std::min(room.x0, w.left + 0.5);
                room.x1 = std::max(room.x1, w.right);
            }
        }
        if (room.leaders.empty()) {
            continue;
        }
        rooms.push_back(std::move(room));
    }
    std::sort(rooms.begin(), rooms.end(),
              [](const LabelBlank& a, const LabelBlank& b) { return a.label.y > b.label.y; });
    return rooms;
}

namespace {

// The largest size down to the style's floor at which `text` fits `room`
// compressed no further than the style allows.
std::optional<double> fitting_size(std::string_view text, double room, const BlankStyle& style) {
    auto fits = [&](double size) {
        return text_width(text, size, style.bold) * style.min_hscale <= room;
    };
    double size = style.size;
    while (size > style.min_size + 1e-9 && !fits(size)) {
        size = std::max(style.min_size, size - 0.2);
    }
    if (!fits(size)) {
        return std::nullopt;
    }
    return size;
}

TextStyle text_style(double size, double room, const BlankStyle& style) {
    return {.size = size, .bold = style.bold, .color = style.color, .max_width = room,
            .min_hscale = style.min_hscale};
}

// `text` cut at a blank into two lines of about equal width.
std::pair<std::string, std::string> halves(const std::string& text) {
    size_t best = std::string::npos;
    for (size_t i = text.find(' '); i != std::string::npos; i = text.find(' ', i + 1)) {
        if (best == std::string::npos ||
            std::abs(static_cast<long>(i) - static_cast<long>(text.size() / 2)) <
                std::abs(static_cast<long>(best) - static_cast<long>(text.size() / 2))) {
            best = i;
        }
    }
    if (best == std::string::npos) {
        return {text, std::string()};
    }
    return {text.substr(0, best), text.substr(best + 1)};
}

void cover_leaders(EditSession& session, const PdfPage& page, const LabelBlank& blank) {
    for (const PageBox& l : blank.leaders) {
        rect_fill(session, page, {l.x0 - 0.6, l.y0 - 0.4, l.x1 - l.x0 + 1.2, l.y1 - l.y0 + 0.8});
    }
}

}  // namespace

bool fill_label_blank(EditSession& session, const PdfPage& page, const LabelBlank& blank,
                      std::string_view value, const BlankStyle& style) {
    const std::string v = norm(value);
    const double room = blank.width();
    if (v.empty() || room <= 4) {
        return false;
    }
    if (const auto size = fitting_size(v, room, style)) {
        cover_leaders(session, page, blank);
        add_text_fitted(session, page, blank.x0, blank.baseline(), v, text_style(*size, room, style));
        return true;
    }
    // Two lines, the second under the first where the page is free.
    const auto [first, second] = halves(v);
    const auto s1 = fitting_size(first, room, style);
    const auto s2 = fitting_size(second, room, style);
    if (!second.empty() && s1 && s2) {
        const double size = std::min(*s1, *s2);
        const double y2 = blank.baseline() - 1.15 * size;
        const PageBox under{blank.x0 + 0.5, y2 - 0.25 * size, blank.x1, y2 + 0.75 * size};
        std::vector<PageBox> printed = printed_boxes(session, page);
        // The row's own leaders lie under the first line only.
        printed.erase(std::remove_if(printed.begin(), printed.end(),
                                     [&](const PageBox& p) {
                                         return std::any_of(
                                             blank.leaders.begin(), blank.leaders.end(),
                                             [&](const PageBox& l) {
                                                 return std::fabs(p.x0 - l.x0) < 1 &&
                                                        std::fabs(p.y0 - l.y0) < 1;
                                             });
                                     }),
                      printed.end());
        if (box_is_free(printed, under, 0)) {
            cover_leaders(session, page, blank);
            add_text_fitted(session, page, blank.x0, blank.baseline(), first,
                            text_style(size, room, style));
            add_text_fitted(session, page, blank.x0, y2, second, text_style(size, room, style));
            return true;
        }
    }
    if (!style.smallest_last) {
        return false;
    }
    // Last, one line as small as can still be read.
    const BlankStyle smallest{.size = style.min_size, .min_size = std::min(style.min_size, 5.0),
                              .bold = style.bold, .min_hscale = std::min(style.min_hscale, 0.5),
                              .color = style.color};
    if (const auto size = fitting_size(v, room, smallest)) {
        cover_leaders(session, page, blank);
        add_text_fitted(session, page, blank.x0, blank.baseline(), v, text_style(*size, room, smallest));
        return true;
    }
    return false;
}

}  // namespace ovn::pdfedit
