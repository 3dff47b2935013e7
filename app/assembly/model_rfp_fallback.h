#pragma once

// The model-RFP fallback: a bid source built from the model RFP that ships
// with the program, keeping the district's own cover, Annexure IX and the
// pages the district publishes after Annexure X wherever they can be read.

#include <filesystem>
#include <string>

namespace ovn::assembly {

inline constexpr const char* BASE_RFP_TEMPLATE_NAME = "BASE_RFP_MODEL_2026.pdf";

inline constexpr const char* MSG_TEMPLATE_MISSING =
    "Bhopal base RFP template is not installed with this copy of the software (expected at "
    "assets/BASE_RFP_MODEL_2026.pdf). Cannot fall back.";
inline constexpr const char* MSG_TEMPLATE_UNREADABLE =
    "The bundled Bhopal base RFP template itself could not be read correctly. Please reinstall / "
    "contact support.";

// The model RFP in an assets folder.
std::filesystem::path base_rfp_template_path(const std::filesystem::path& asset_dir);

struct FallbackResult {
    std::filesystem::path path;  // the hybrid written
    std::string ix_source;       // "target" or "template_blank"
    std::string cover_source;    // "target" or "template"
    int target_tail_pages = 0;   // the district's published pages after Annexure X carried over
};

// Writes the hybrid to `out_path`: the cover (the district's when readable,
// else the model's), the model's Annexures I to VIII, Annexure IX (the
// district's pages that are not blank, else the model's empty table), the
// model's pages from Annexure X to its end, then the district's own pages
// after its Annexure X. A district RFP that cannot be read never stops it.
// Throws BidError (MSG_TEMPLATE_MISSING, MSG_TEMPLATE_UNREADABLE), PdfError
// or std::system_error when the hybrid cannot be written.
FallbackResult build_base_rfp_fallback_source(const std::filesystem::path& target_path,
                                              const std::filesystem::path& out_path,
                                              const std::filesystem::path& template_path);

}  // namespace ovn::assembly
