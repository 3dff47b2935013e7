#include "app/assembly/bid_steps.h"

#include "app/assembly/bid_error.h"
#include "app/assembly/bid_assembly.h"
#include "app/common/text.h"
#include "app/signatures/placement.h"
#include "app/signatures/signature_draw.h"

namespace ovn::assembly {

namespace {

struct MissingStep {
    const char* name;
    [[noreturn]] void fail() const {
        throw BidError(std::string(name) +
                       " is not available in this build of the software; the bid was not made "
                       "without it.");
    }
};

constexpr MissingStep FILL_I{"ANNEXURE-I filling"}, FILL_II{"ANNEXURE-II filling"},
    FILL_III{"ANNEXURE-III filling"}, FILL_IV{"ANNEXURE-IV filling"}, FILL_V{"ANNEXURE-V filling"},
    FILL_VI{"ANNEXURE-VI filling"}, FILL_VIII{"ANNEXURE-VIII filling"},
    FILL_IX{"ANNEXURE-IX filling"}, FILL_X{"ANNEXURE-X filling"},
    REFLOW{"The Annexure-VIII/X declaration reflow"}, STAMP{"The RFP reference stamp"},
    LETTERHEAD{"The Annexure VIII/X letterhead"};

FillStep missing_fill(MissingStep step) {
    return [step](const FillContext&) { step.fail(); };
}

// Part of the reference rule: the overlay font shows Latin-1 only.
bool reference_beyond_latin1(const std::string& ref) {
    for (char32_t c : utf8_to_u32(ref))
        if (c > 0xFF)
            return true;
    return false;
}

}  // namespace

BidSteps default_bid_steps() {
    BidSteps s;
    s.fill_annexure_i = missing_fill(FILL_I);
    s.fill_annexure_ii = missing_fill(FILL_II);
    s.fill_annexure_iii = missing_fill(FILL_III);
    s.fill_annexure_iv = missing_fill(FILL_IV);
    s.fill_annexure_v = missing_fill(FILL_V);
    s.fill_annexure_vi = missing_fill(FILL_VI);
    s.fill_annexure_viii = missing_fill(FILL_VIII);
    s.fill_annexure_ix = missing_fill(FILL_IX);
    s.fill_annexure_x = missing_fill(FILL_X);
    s.rfp_cover_signature_position = signatures::rfp_cover_signature_position;
    s.published_page_signature_position = signatures::published_page_signature_position;
    s.add_signature = [](pdfedit::EditSession& session, const pdfedit::PdfPage& page,
                         const signatures::SignatureAsset& sig, signatures::Position at) {
        if (!signatures::add_signature(session, page, &sig, at.x, at.y))
            throw BidError(MSG_SIGNATURE_REQUIRED);
    };
    s.add_small_initial = [](pdfedit::EditSession& session, const pdfedit::PdfPage& page,
                             const signatures::SignatureAsset& sig) {
        if (!signatures::add_small_initial(session, page, &sig))
            throw BidError(MSG_SIGNATURE_REQUIRED);
    };
    s.apply_annexure_justified_body = [](const JustifyRequest&) -> bool { REFLOW.fail(); };
    s.reference_needs_snippet = reference_beyond_latin1;
    s.stamp_unicode_reference = [](const std::filesystem::path&,
                                   const std::filesystem::path&) -> int { STAMP.fail(); };
    s.apply_annexure_letterhead = [](const LetterheadRequest&) -> LetterheadResult {
        LETTERHEAD.fail();
    };
    return s;
}

std::vector<std::string> missing_bid_steps() {
    std::vector<std::string> names;
    for (const MissingStep& s : {FILL_I, FILL_II, FILL_III, FILL_IV, FILL_V, FILL_VI, FILL_VIII,
                                 FILL_IX, FILL_X, REFLOW, STAMP, LETTERHEAD})
        names.emplace_back(s.name);
    return names;
}

}  // namespace ovn::assembly
