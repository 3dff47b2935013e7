/*
 * Gathers the firm's profile fields, its entity registrations and the district and LSK of the
 * given RFPs as label and value pairs, then turns the values that cannot be drawn into warning
 * lines. The pairs are scanned twice: the first pass decides whether the one warning about a
 * missing font file is due, the second adds a warning for a value with undrawable characters. An
 * empty list means there was nothing to warn about.
 */
#include "app/assembly/printable_values.h"

#include <filesystem>

#include "app/common/utf8.h"
#include "app/pdfedit/text_font.h"
#include "app/profiles/panel_rules.h"

namespace ovn::assembly {

namespace {

std::string quoted_characters(const std::u32string& chars) {
    std::string out;
    // Spaces go between characters and not after the last, so three characters a, b and c come out
    // as "a b c".
    for (char32_t c : chars) {
        if (!out.empty()) {
            out += ' ';
        }
        append_utf8(out, c);
    }
    return out;
}

}  // namespace

std::vector<std::string> unprintable_value_lines(const profiles::BidderRecord& firm,
                                                 const std::vector<const ReviewedRfp*>& rfps) {
    std::vector<std::pair<std::string, std::string>> values;  // label, value
    const std::string type = profiles::bidder_type(firm);
    for (const auto& f : profiles::FIELDS) {
        values.emplace_back(profiles::field_label_for_type(f.key, type),
                            profiles::field_text(firm, f.key));
    }
    values.emplace_back("Entity registrations", profiles::field_text(firm, "entity_regs"));
    for (const ReviewedRfp* r : rfps) {
        const std::string file = std::filesystem::path(r->record.path).filename().string();
        values.emplace_back(file + ": District", r->record.district);
        values.emplace_back(file + ": LSK", r->record.lsk);
    }

    std::vector<std::string> lines;
    bool needs_font = false;
    for (const auto& [label, value] : values) {
        // The first value that needs the font settles the question; the short circuit then skips
        // the test for the values after it.
        needs_font = needs_font || pdfedit::needs_unicode_font(value);
    }
    // The font file is looked for only when a value needs it, so a bid in plain Latin letters
    // raises no warning about it.
    if (needs_font && !pdfedit::unicode_font_available()) {
        lines.push_back("WARNING: The Hindi/Unicode font " +
                        std::string(pdfedit::UNICODE_FONT_FILE) +
                        " is missing from the assets folder: values outside Latin letters will "
                        "print as \"?\" in the bid.");
    }
    for (const auto& [label, value] : values) {
        const std::u32string lacking = pdfedit::undrawable_characters(value);
        if (!lacking.empty()) {
            lines.push_back("WARNING: " + label + ": the characters " + quoted_characters(lacking) +
                            " cannot be printed in the bid and will show as \"?\". Retype the "
                            "value in Hindi or English letters.");
        }
    }
    return lines;
}

}  // namespace ovn::assembly
