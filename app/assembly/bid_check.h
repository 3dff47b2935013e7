#pragma once

// A finished bid checked as the portal and a tender committee check it:
// the file's size, that it opens without a password and without repair and
// survives a clean save, its pages in the fixed order read back from its own
// text (payment receipts, RFP cover, Annexures I to X, the pages published
// after Annexure X, supporting documents), the signature's ink on every page
// where the bid placed it, no "?" runs where values should be, no value left
// blank on Annexures I, II, VIII and X, and no DRAFT in the file's name.
// Reads the file only. Any thread (MuPDF work on the calling thread's context).

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ovn::assembly {

// A run of pages (1-based, inclusive) and what they are: "payment receipt",
// "RFP cover", "Annexure I" ... "Annexure X", "published after Annexure X",
// "NIT", "corrigendum/addendum", "supporting: {document type}".
struct PageMapEntry {
    int first = 0;
    int last = 0;
    std::string part;
    bool operator==(const PageMapEntry&) const = default;
};

struct BidCheck {
    std::filesystem::path file;
    long long size = -1;
    int page_count = 0;
    std::vector<PageMapEntry> page_map;
    // Each a fault that would cost the bid; empty when it passes.
    std::vector<std::string> findings;
    // What could not be checked, and why.
    std::vector<std::string> notes;
    bool passed() const { return findings.empty(); }
};

struct BidCheckOptions {
    long long target_bytes = 27'800'000;
    // Size, opening, encryption, repair, clean save and the file's name.
    bool file_checks = true;
    // Page map, signatures, "?" runs and blank values, from the pages.
    bool page_checks = true;
    // Render scale of the signature ink test (1 = 72 dpi).
    float ink_zoom = 0.5f;
};

// Never throws for what the file holds: a file that cannot be read is a
// finding. Throws only std::bad_alloc.
BidCheck check_bid(const std::filesystem::path& pdf, const BidCheckOptions& options = {});

// The page checks of `pages` (a working file the bid was made from) with the
// file checks of `final_file`, as one result about the final file; a
// different page count is a finding. For bids flattened to images, whose
// pages no longer hold text or a separate signature.
BidCheck check_bid_made_from(const std::filesystem::path& final_file,
                             const std::filesystem::path& pages,
                             const BidCheckOptions& options = {});

// The report as text: the verdict line, the findings, the page map, the notes.
std::string check_report(const BidCheck& check);

// {"file", "size", "pages", "passed", "findings", "notes", "page_map": [{"first", "last", "part"}]}
nlohmann::ordered_json to_json(const BidCheck& check);

}  // namespace ovn::assembly
