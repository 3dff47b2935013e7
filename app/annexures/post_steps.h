#pragma once

// The rework of Annexures VIII and X on the written bid file: the
// declaration paragraph reflowed justified in the RFP's own words, the RFP
// reference copied from the cover as a picture when the overlay font cannot
// print it, and the bidder's letterhead at the top of both pages. Each
// reopens the file, saves to a working file beside it and moves that over
// the file in one rename only after a successful save; the working file is
// removed on every way out. None of them throws: a failure is a result.
// Generation thread only.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/analysis/rfp_record.h"
#include "app/profiles/bidder_record.h"

namespace ovn::annexures {

// Rewrites the declaration of output page `page_index` (0-based) as one
// justified paragraph taken from page `source_page_index` of `source_rfp`:
// reference, date and display name bold, the roles that do not apply struck
// through. 1 when rewritten and saved, else 0 (the file unchanged).
// `annexure_no` and `row_count` do not change the result.
int apply_annexure_justified_body(const std::filesystem::path& out_path, int page_index,
                                  std::string_view annexure_no, const profiles::BidderRecord& firm,
                                  const analysis::RfpRecord& rfp, int row_count,
                                  const std::filesystem::path& source_rfp, int source_page_index);

// Writes the RFP reference into the gap between "No." and "dated" of both
// undertakings of the bid: `ref` as text when the overlay can print it
// (reference_prints_as_text), else the reference printed after REF NUMBER
// on the cover of `base_rfp`, copied as vector content. The number of pages
// stamped; 0 when nothing could be.
int stamp_unicode_reference(const std::filesystem::path& out_path,
                            const std::filesystem::path& base_rfp, std::string_view ref = {});

// True when `ref` can be written as text: every character in the overlay's
// fonts and in the order it is written (not read from a page in visual
// order). False for an empty reference.
bool reference_prints_as_text(std::string_view ref);

struct LetterheadOutcome {
    int pages = 0;           // pages that received the letterhead
    std::string last_error;  // the failure text; empty after a success
};

// The bidder's letterhead at the top of the given output pages: the
// uploaded one (`uploaded_letterhead`, empty for none) when its header can
// be found, else one built from the profile; the page's matter moved below
// it as one block, scaled down uniformly (to 0.55 at most) when short of
// room, a small footer kept where it is. Nothing for an "Individual".
LetterheadOutcome apply_annexure_letterhead(const std::filesystem::path& out_path,
                                            const std::vector<int>& page_indices,
                                            const profiles::BidderRecord& firm,
                                            const std::filesystem::path& uploaded_letterhead);

// The GSTIN the built letterhead prints: the profile's, upper case without
// spaces, when it has the GSTIN's form; else empty.
std::string letterhead_gstin(const profiles::BidderRecord& firm);

}  // namespace ovn::annexures
