#pragma once

// The blank a printed label leaves for its value, read from the page as it
// is printed: the leaders and placeholders after the label on its line, the
// room up to the next printed word, the next cell border or the text margin,
// or the empty cell right of the label in a bordered table. Filling draws
// the value in that room and covers only the leaders it replaces, so every
// other printed word and rule stays as it was. Coordinates: PDF points,
// origin lower left. Reading never throws.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/pdfedit/overlay.h"
#include "app/pdfedit/text_geometry.h"

namespace ovn::pdfedit {

struct PageBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct LabelBlank {
    Span label;             // the printed label: its ends, baseline and size
    double x0 = 0, x1 = 0;  // the room the value may take, on the label's baseline
    std::vector<PageBox> leaders;  // printed leaders inside the room, covered when filled
    std::string existing;  // printed words in the room that are neither: a value already there
    // The value's baseline where it is not the label's: the leader opening
    // the next line, where the label closes its own ("... dated" /
    // "........ as"), or a line of a bordered cell taken from its top.
    std::optional<double> next_line_y;
    // The bordered cell the room is, between its rules, when it is one.
    std::optional<PageBox> cell;
    bool holds_value() const { return !existing.empty(); }
    double width() const { return x1 - x0; }
    double baseline() const { return next_line_y.value_or(label.y); }
};

// Where to look for a label: baselines within [bottom, top]. With
// `line_start` the label must begin its line ("Date:" as a row of its own,
// not "dated" inside a sentence).
struct LabelBand {
    double bottom = -1e9, top = 1e9;
    bool line_start = false;
};

// The first line (top down) inside `band` printing one of `phrases`, and the
// blank after it; none when no line prints it or nothing is left of the line.
// A label that closes its line, with the next line opening with a leader
// the sentence goes on after, has that leader for its blank.
std::optional<LabelBlank> find_label_blank(EditSession& session, const PdfPage& page,
                                           const std::vector<std::string>& phrases,
                                           const LabelBand& band = {});

// Rows of a form read top down, each below the one found before it, so a
// word two rows share ("District", "Address") is read on its own row.
class LabelRows {
public:
    LabelRows(EditSession& session, const PdfPage& page, LabelBand band = {})
        : session_(session), page_(page), band_(band) {}
    std::optional<LabelBlank> next(const std::vector<std::string>& phrases);

private:
    EditSession& session_;
    PdfPage page_;
    LabelBand band_;
};

// The lines under `first` down to `below` (a baseline) that print nothing
// but leaders right of its label: where a long value continues, top down.
std::vector<LabelBlank> continuation_blanks(EditSession& session, const PdfPage& page,
                                            const LabelBlank& first, double below);

struct BlankStyle {
    double size = 8.5;       // the value's size before any shrinking
    double min_size = 6.2;   // the smallest size it may shrink to
    bool bold = true;
    double min_hscale = 0.72;  // horizontal compression allowed at each size
    Rgb color = BLACK;
    // When neither fits, one line smaller still (5 points, half width) rather
    // than nothing; off for a caller that has a shorter text to try.
    bool smallest_last = true;
};

// Covers the blank's leaders white and writes `value` in its room, shrunk
// and compressed as far as the style allows, on a second line under it when
// one line cannot hold it and nothing is printed there; false (nothing
// drawn) when the value is empty or cannot fit. Throws PdfError.
bool fill_label_blank(EditSession& session, const PdfPage& page, const LabelBlank& blank,
                      std::string_view value, const BlankStyle& style = {});

// True when `text` is a leader: dots, underscores, ellipses or dashes,
// three marks at least.
bool is_leader(std::string_view text);
// True for a bracketed placeholder such as <Number>. The page keeps these:
// a blank's room starts after them.
bool is_bracket_placeholder(std::string_view text);

}  // namespace ovn::pdfedit
