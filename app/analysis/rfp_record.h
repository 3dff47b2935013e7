#pragma once

// The RFP record read from an RFP's cover, and the helpers that read it.

#include <string>
#include <string_view>

namespace ovn::analysis {

struct RfpRecord {
    std::string path;
    std::string ref_no;
    std::string nit_no;
    std::string rfp_date;
    std::string district;
    std::string lsk;
    std::string lsk_category;  // "A", "B" or empty
    bool is_template = false;
    bool ref_needs_review = false;
};

// Reads the cover values out of the document's whole text. Never fails:
// what cannot be read with confidence is left empty.
RfpRecord parse_rfp(std::string_view text, std::string_view path);

// Cleans a tender reference or NIT number (glyph repair, digit runs and
// slashes closed up, ends stripped).
std::string clean_reference(std::string_view s);
// Reduces a cover's location wording to the LSK name.
std::string clean_lsk_name(std::string_view s);
// "A", "B" or empty, from wordings anywhere in the text.
std::string detect_lsk_category(std::string_view text);
// True when the record lacks the values a filled cover has.
bool is_blank_model_rfp(const RfpRecord& record);
// Replaces the Latin letters some fonts extract for Devanagari conjuncts.
std::string repair_source_glyphs(std::string_view s);
// Empties the unfilled slots of a model cover (dots, underscores, <LOCATION>...).
std::string reject_placeholder(std::string_view s);
// True when `s` holds a Latin Extended or private-use character.
bool has_suspect_glyph(std::string_view s);

}  // namespace ovn::analysis
