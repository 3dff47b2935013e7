/*
 * Writes values into blank slots by painting a white patch over the slot and fitting the text on
 * top. The plain fills paint whatever the slot holds; the smart ones first turn away an empty
 * value, then a slot that already shows a real one, and only then draw. Slots between two labels
 * and slots after one label are located by different lookups but share one drawing helper, which
 * differs by small offsets and size limits. Placeholder replacement works apart from these, from
 * the measured page's phrase rectangles, which it converts from y downward to y upward.
 */
#include "app/pdfedit/slots_p.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "app/pdfedit/measured_page.h"
#include "app/pdfedit/text_util.h"

namespace ovn::pdfedit {

using namespace detail;

namespace {

// Where a value goes in its slot: the patch's extra width beyond the slot,
// the text's indent from the slot's start, and its baseline.
struct SlotPlacement {
    double patch_extra = 0;
    double text_dx = 0;
    double y = 0;
};

// The patch must come before the text, or it would cover the value. It starts 1 point left of the
// slot and 2 below the baseline, and is at least 12 high: size 8 gives 12, size 10 gives 14. The
// patch follows slot.y while the text follows at.y, so a shifted baseline doesn't move the patch.
void white_patch_and_text(EditSession& session, const PdfPage& page, const Slot& slot,
                          const SlotPlacement& at, std::string_view value, const TextStyle& style) {
    const double width = std::max(24.0, slot.x1 - slot.x0);
    rect_fill(session, page,
              {slot.x0 - 1, slot.y - 2, width + at.patch_extra, std::max(12.0, slot.size + 4)});
    add_text_fitted(session, page, slot.x0 + at.text_dx, at.y, value, style);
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
    // Reached only by a value outside the enumerators; it keeps the result a valid string.
    return "missing";
}

bool fill_semantic_slot(EditSession& session, const PdfPage& page, std::string_view start,
                        std::string_view value, const OptPhrase& stop, const FillOptions& options) {
    auto slot = semantic_slot_between(session, page, start, stop, options.fallback_width,
                                      options.required);
    if (!slot) {
        return false;
    }
    const double width = std::max(24.0, slot->x1 - slot->x0);
    // Slightly smaller than the label, within limits: size 9 gives 8.28, size 12 is held to 9.4
    // and size 8 is raised to 7.7. An explicit font_size bypasses the limits.
    const double fs = options.font_size ? *options.font_size : clamp(slot->size * 0.92, 7.7, 9.4);
    white_patch_and_text(session, page, *slot, {1, 2, slot->y}, value,
                         {.size = fs,
                          .bold = options.bold,
                          .max_width = std::max(20.0, width - 4),
                          .min_hscale = 0.58});
    return true;
}

FillOutcome smart_fill_semantic_slot(EditSession& session, const PdfPage& page,
                                     std::string_view start, std::string_view value,
                                     const OptPhrase& stop, const FillOptions& options) {
    // Tested before any lookup, so an empty value gives Missing even when the label is absent and
    // required, without a LayoutError.
    if (norm(value).empty()) {
        return FillOutcome::Missing;
    }
    // This has to precede the fill, which paints over the slot without looking at its content.
    // Both calls take the same labels and fallback width so that they judge and paint the same
    // slot.
    if (slot_has_prefilled_value(session, page, start, stop, options.fallback_width)) {
        return FillOutcome::Preserved;
    }
    return fill_semantic_slot(session, page, start, value, stop, options)
               ? FillOutcome::Filled
               : FillOutcome::Missing;
}

namespace {

// Patch and value of a slot after a label.
void draw_after_phrase(EditSession& session, const PdfPage& page, const Slot& slot,
                       std::string_view value, const FillOptions& options) {
    const double width = std::max(24.0, slot.x1 - slot.x0);
    const double fs = options.font_size ? *options.font_size : clamp(slot.size * 0.92, 7.6, 9.4);
    // A caller's max_width limits only the text; the patch still takes its width from the slot.
    // Without it, a 100 point slot allows 98 points of text, starting 1 point in.
    white_patch_and_text(
        session, page, slot, {2, 1, slot.y + options.y_offset}, value,
        {.size = fs,
         .bold = options.bold,
         .max_width = options.max_width ? *options.max_width : std::max(20.0, width - 2),
         .min_hscale = 0.60});
}

// Returns false so that a bool caller can pass the result straight on; callers returning a
// FillOutcome use it for the throw alone and then return Missing themselves.
bool missing_after_phrase(std::string_view phrase, bool required) {
    if (required) {
        throw LayoutError("Required field anchor not found: " + std::string(phrase) +
                          ". Manual review required.");
    }
    return false;
}

// True when the slot found after a label already holds a value: a number
// or date in the label's own run, or a word printed right after the label.
bool after_label_prefilled(EditSession& session, const PdfPage& page, const Slot& slot) {
    // Text in the label's own run settles the question by itself, and a placeholder there counts
    // as blank. The page's words are consulted only when that run shows nothing.
    if (!slot.existing.empty()) {
        return !is_blank_placeholder_text(slot.existing);
    }
    return after_label_holds_value(session, page, slot);
}

}  // namespace

bool fill_slot_after_phrase(EditSession& session, const PdfPage& page, std::string_view phrase,
                            std::string_view value, const FillOptions& options) {
    auto slot = slot_after_phrase(session, page, phrase, options.fallback_width);
    if (!slot) {
        return missing_after_phrase(phrase, options.required);
    }
    draw_after_phrase(session, page, *slot, value, options);
    return true;
}

FillOutcome smart_fill_slot_after_phrase(EditSession& session, const PdfPage& page,
                                         std::string_view phrase, std::string_view value,
                                         const FillOptions& options) {
    if (norm(value).empty()) {
        return FillOutcome::Missing;
    }
    auto slot = slot_after_phrase(session, page, phrase, options.fallback_width);
    if (!slot) {
        missing_after_phrase(phrase, options.required);
        return FillOutcome::Missing;
    }
    if (after_label_prefilled(session, page, *slot)) {
        return FillOutcome::Preserved;
    }
    draw_after_phrase(session, page, *slot, value, options);
    return FillOutcome::Filled;
}

FillOutcome smart_fill_preferred_blank(EditSession& session, const PdfPage& page,
                                       std::string_view phrase, std::string_view value,
                                       const OptPhrase& stop, const FillOptions& options) {
    if (stop) {
        return smart_fill_semantic_slot(session, page, phrase, value, stop, options);
    }
    // max_width and y_offset have no effect in the branch with a stop label, so they are cleared
    // here to make both branches honour the same options.
    FillOptions after = options;
    after.max_width.reset();
    after.y_offset = 0;
    return smart_fill_slot_after_phrase(session, page, phrase, value, after);
}

FillOutcome smart_fill_annexure_same_size(EditSession& session, const PdfPage& page,
                                          std::string_view phrase, std::string_view value,
                                          const OptPhrase& stop, const FillOptions& options) {
    if (norm(value).empty()) {
        return FillOutcome::Missing;
    }
    if (slot_has_prefilled_value(session, page, phrase, stop, options.fallback_width)) {
        return FillOutcome::Preserved;
    }
    std::optional<Slot> slot;
    if (stop) {
        slot = semantic_slot_between(session, page, phrase, stop, options.fallback_width,
                                     options.required);
    } else {
        slot = slot_after_phrase(session, page, phrase, options.fallback_width);
        if (slot) {
            // A second check, on the slot this lookup returned: the earlier one went through the
            // between-labels rule, which may settle on a different slot.
            if (after_label_prefilled(session, page, *slot)) {
                return FillOutcome::Preserved;
            }
            slot->existing.clear();
        }
    }
    if (!slot) {
        missing_after_phrase(phrase, options.required);
        return FillOutcome::Missing;
    }
    const double width = std::max(24.0, slot->x1 - slot->x0);
    // The label's size is kept unscaled between 7 and 10.6, so a 9 point label gets a 9 point
    // value, where the other fills would use 8.28. A value too wide is compressed instead, and
    // options.font_size is not read.
    const double fs = clamp(slot->size, 7.0, 10.6);
    white_patch_and_text(session, page, *slot, {2, 2, slot->y}, value,
                         {.size = fs,
                          .bold = options.bold,
                          .max_width = std::max(20.0, width - 4),
                          .min_hscale = options.min_hscale});
    return FillOutcome::Filled;
}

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
        // Hits whose corners agree to a hundredth of a point count as one, so a spot isn't painted
        // and counted twice. The vector keeps the order found, which the pairing below depends on.
        auto key = std::make_tuple(std::lround(r.x0 * 100), std::lround(r.y0 * 100),
                                   std::lround(r.x1 * 100), std::lround(r.y1 * 100));
        if (seen.insert(key).second) {
            rects.push_back(r);
        }
    }
    std::vector<std::string> texts;
    // The text under all rectangles is read before anything is painted, so a PdfError here returns
    // 0 with the page unchanged.
    try {
        for (const auto& r : rects) {
            std::string t;
            for (const auto& span : mp->spans()) {
                for (const auto& ch : span.chars) {
                    // A character belongs to the rectangle that holds its centre, so neighbours
                    // that merely touch the edge are left out.
                    const double cx = (ch.box.x0 + ch.box.x1) / 2, cy = (ch.box.y0 + ch.box.y1) / 2;
                    if (cx >= r.x0 && cx <= r.x1 && cy >= r.y0 && cy <= r.y1) {
                        append_utf8(t, ch.c);
                    }
                }
                if (!t.empty() && t.back() != ' ')
                    t.push_back(' ');
            }
            texts.push_back(lower_ascii(norm(t)));
        }
    } catch (const pdf::PdfError&) {
        return 0;
    }
    const double H = mp->height();
    auto blank = [&](const fz_rect& r, double min_width) {
        // r.y1 is the lower edge in MuPDF space, and the baseline sits 1.7 above it. With H 792
        // and a rectangle from 90 to 100, the baseline is 693.7 and the patch runs from 691.7 to
        // 704.7, covering the 692 to 702 of the print.
        const double y = H - r.y1 + 1.7;
        rect_fill(session, page,
                  {r.x0 - 1, y - 2, std::max(min_width, static_cast<double>(r.x1 - r.x0) + 2),
                   std::max(11.0, static_cast<double>(r.y1 - r.y0) + 3)});
    };
    auto write = [&](const fz_rect& r) {
        add_text_fitted(session, page, r.x0, H - r.y1 + 1.7, value,
                        {.size = font_size,
                         .bold = bold,
                         .max_width = std::max(28.0, static_cast<double>(r.x1 - r.x0)),
                         .min_hscale = 0.52});
    };
    int count = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        // A hit with "name" but no "district", followed by one with "district", is treated as a
        // single placeholder in two pieces. Both are blanked, the value goes into the second only,
        // and the pair counts once. A hit holding both words is replaced by itself.
        const bool name_only = texts[i].find("name") != std::string::npos &&
                               texts[i].find("district") == std::string::npos;
        if (name_only && i + 1 < rects.size() &&
            texts[i + 1].find("district") != std::string::npos) {
            blank(rects[i], 0);
            blank(rects[i + 1], 28);
            write(rects[i + 1]);
            ++count;
            // Steps over the second piece, which would otherwise be written and counted again.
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
