/*
 * Walks the review state once from top to bottom and appends a styled line for what is ready and
 * what is missing: tender files and RFPs, payment receipts, bidder profile, signature, supporting
 * documents and the net worth needed per district. It changes nothing in the state and has no
 * early exit, so one run reports the problems of every section together. The order of the blocks
 * is the order of the lines the operator reads. Wording from the helper checks is passed through,
 * and their prefixes pick the style.
 */
#include "app/assembly/readiness.h"

#include <algorithm>
#include <filesystem>

#include "app/assembly/document_checks.h"
#include "app/assembly/printable_values.h"
#include "app/assembly/review_session.h"
#include "app/common/text.h"
#include "app/profiles/money.h"
#include "app/profiles/panel_rules.h"

namespace ovn::assembly {

namespace fs = std::filesystem;
using analysis::DocumentItem;
using analysis::RfpRecord;

namespace {

std::string file_of(const RfpRecord& rfp) {
    return fs::path(rfp.path).filename().string();
}

bool any_of_type(const std::vector<DocumentItem>& items, const char* type) {
    for (const DocumentItem& i : items)
        if (i.type == type)
            return true;
    return false;
}

}  // namespace

namespace {

// "{i}. {district} | {lsk} | Ref: {ref} | Date: {date}[ | Category: {category}]".
std::string rfp_detail_line(int i, const RfpRecord& rfp) {
    std::string line = std::to_string(i) + ". " + rfp.district + " | " + rfp.lsk +
                       " | Ref: " + rfp.ref_no + " | Date: " + rfp.rfp_date;
    // The category is optional: one that is blank after norm leaves the whole " | Category: " part
    // off instead of printing an empty label.
    if (const std::string category = norm(rfp.lsk_category); !category.empty())
        line += " | Category: " + category;
    return line;
}

}  // namespace

// The sections run in a fixed order and mostly stand alone, but the ticked list, the bidder type
// and the shown list worked out near the top are used again further down, so these must stay ahead
// of their users.
std::vector<ReadinessLine> readiness_lines(const ReviewState& s) {
    std::vector<ReadinessLine> out;
    // The style is separate from the prefix in the text: lines that begin with "INFO: " also go
    // through ok, while both "WARNING: " and "ERROR: " lines go through bad.
    auto ok = [&](std::string t) { out.push_back({std::move(t), "ok"}); };
    auto bad = [&](std::string t) { out.push_back({std::move(t), "bad"}); };
    auto detail = [&](std::string t) { out.push_back({std::move(t), "rfpdetail"}); };

    const std::string type = profiles::bidder_type(s.firm);
    const std::vector<DocumentItem> all = s.items();
    const std::vector<const ReviewedRfp*> ticked = s.ticked();
    const bool tender = !s.tender_items.empty();

    out.push_back({"Checks", "head"});
    ok("OK: Exact text bounding-box engine (MuPDF) is active.");
    ok("OK: Signature/seal uses the explicitly selected PNG in the earlier image-box style for "
       "maximum original clarity.");
    ok("OK: Bidder Documents are isolated from Bidder Profile; document auto-fill is OFF.");
    // The letterhead and the signature count of the final Annexure-I page are reported only for
    // bidders that are not individuals.
    if (type != "Individual") {
        ok(s.options.annexure_letterhead ? "OK: Annexure VIII/X letterhead is enabled."
                                         : "INFO: Annexure VIII/X letterhead is disabled by user.");
        ok("OK: Annexure-I final page will use " + std::to_string(s.options.annex1_final_signs) +
           " signatures (3 is default).");
    }

    // The two errors exclude each other: with no files chosen, the absence of an RFP is only a
    // consequence and is not reported as well.
    if (s.tender_file_count == 0)
        bad("ERROR: No Tender Documents selected.");
    else if (s.rfps.empty())
        bad("ERROR: No LSK RFP detected in Tender Documents.");
    if (!s.rfps.empty())
        ok("OK: " + std::to_string(s.rfps.size()) + " RFP(s) detected from Tender Documents.");
    for (const ReviewedRfp& r : s.rfps)
        if (r.record.is_template)
            bad("WARNING: " + file_of(r.record) +
                ": RFP Ref No./District/LSK/Date could not be read from the cover page (often the "
                "actual RFP covering page is missing from the combined PDF - only Ref No./Date/"
                "Annexure I-X should be present). Use Edit Selected RFP Details to enter them "
                "manually, then tick Apply.");
    for (const ReviewedRfp& r : s.rfps)
        if (r.record.ref_needs_review)
            bad("WARNING: " + file_of(r.record) + ": Ref. No. \"" + r.record.ref_no +
                "\" contains characters this PDF could not map. Verify against the cover page and "
                "correct it manually if needed.");

    // The rows to show are the ticked ones or, when none is ticked, every detected RFP, so the
    // operator can see what there is to choose from. With 5 RFPs and 2 ticked, 2 detail lines
    // follow; with none ticked, 5. The pointers added here refer to the rows in s.rfps, which must
    // not change while the list is in use.
    std::vector<const ReviewedRfp*> shown = ticked;
    if (!s.rfps.empty()) {
        if (!ticked.empty()) {
            detail("APPLYING LSK DETAILS - " + std::to_string(ticked.size()) + " TICKED");
        } else {
            detail("DETECTED LSK DETAILS - TICK 1, 2 OR 3 TO APPLY");
            for (const ReviewedRfp& r : s.rfps)
                shown.push_back(&r);
        }
        for (std::size_t i = 0; i < shown.size(); ++i)
            detail(rfp_detail_line(static_cast<int>(i + 1), shown[i]->record));
    }

    if (tender) {
        // Uses the shown list and not just the ticked one, so gaps are reported before anything
        // has been ticked. The missing values of one RFP are joined into a single warning for its
        // file.
        for (const ReviewedRfp* r : shown) {
            std::vector<std::string> missing;
            if (r->record.district.empty())
                missing.emplace_back("District");
            if (r->record.lsk.empty())
                missing.emplace_back("LSK/Location");
            if (r->record.ref_no.empty())
                missing.emplace_back("RFP Ref. No.");
            if (r->record.rfp_date.empty())
                missing.emplace_back("RFP Date");
            if (!missing.empty())
                bad("WARNING: " + file_of(r->record) + ": trusted value not detected for " +
                    join(missing, ", ") + ". Blank fields will not be guessed.");
        }
        // Two ways for published notices to arrive are counted: as pages behind Annexure-X inside
        // a combined PDF, and as separate NIT or post-RFP files. Only one line comes out, and the
        // tail pages win: with 4 tail pages and 1 separate file, the line speaks of the 4 pages.
        int tail = 0;
        int published = 0;
        for (const DocumentItem& i : s.tender_items) {
            tail += i.combined_tail_pages.value_or(0);
            if (i.type == analysis::TYPE_NIT || i.type == analysis::TYPE_POST_RFP)
                ++published;
        }
        if (tail > 0)
            ok("OK: " + std::to_string(tail) +
               " published page(s) after Annexure-X detected inside combined Tender PDF(s); these "
               "will be appended and signed.");
        else if (published > 0)
            ok("OK: " + std::to_string(published) +
               " separate NIT/Corrigendum/Addendum PDF(s) will be appended and signed.");
        else
            ok("INFO: No appended NIT/Corrigendum pages detected after Annexure-X in the combined "
               "Tender PDF.");
        ok("OK: Final order is Payment receipt(s); RFP cover; Annexure I-X; NIT; "
           "Corrigendum/Addendum; other tender documents; bidder supporting documents.");
        ok("OK: Smart Blank Fill is active: genuine prefilled RFP values are preserved; only "
           "blank/place-holder fields are filled.");
        ok("OK: Annexure-VII Draft SLA remains unfilled/unchanged; only the selected "
           "signature/seal is added.");
        ok("OK: Imported bidder/supporting PDF pages use isolated graphics state so the selected "
           "signature stays full-size and visible.");
        ok(s.options.flatten_output
               ? "OK: Final image flattening is selected: every page will be rebuilt as an "
                 "image-only PDF below 28 MB."
               : "INFO: Image flattening is OFF: selectable PDF content will be preserved and "
                 "compressed below 28 MB where possible.");
    }

    // Counts the receipts attached by hand over every detected RFP, ticked or not.
    int attached = 0;
    for (const ReviewedRfp& r : s.rfps)
        if (r.receipt)
            ++attached;
    const bool payment = any_of_type(all, analysis::TYPE_PAYMENT);
    // The warning needs tender files to be present, a payment document to be absent from the items
    // and no receipt attached by hand. With no tender files the error further up already covers
    // the case. A receipt attached by hand silences the warning but does not claim that a slip was
    // detected.
    if (s.tender_file_count > 0 && !payment && attached == 0)
        bad("WARNING: EMD / Tender Document Fees payment slip is missing from Tender Documents. "
            "Verify payment before final submission.");
    else if (payment)
        ok("OK: Tender/EMD payment slip detected in Tender Documents.");
    if (attached > 0)
        ok("OK: EMD/Tender Fees receipt manually attached for " + std::to_string(attached) +
           " LSK row(s) - used as the first page(s) of that LSK's final PDF.");

    // Either source is enough: a saved profile without files, or files without a saved profile,
    // raises no warning here.
    if (s.bidder_file_count == 0 && s.active_profile_key.empty())
        bad("WARNING: No Bidder Documents or saved bidder profile loaded.");
    if (const auto missing = profiles::missing_profile_field_labels(s.firm); !missing.empty())
        bad("ERROR: Missing manual profile fields: " + join(missing, ", "));
    else
        ok("OK: " + type + " profile has all core fields needed for Annexure filling.");
    // Only ticked RFPs are passed on, since their names are the ones the bid prints; with nothing
    // ticked the firm's own values are still checked.
    for (std::string line : unprintable_value_lines(s.firm, ticked))
        bad(std::move(line));
    for (std::string line : signatures::signature_readiness_lines(s.signature)) {
        // Strict reading of the prefix: anything that does not begin with "OK: " counts as a
        // problem. The document checks further down are read the other way round.
        if (line.starts_with("OK: "))
            ok(std::move(line));
        else
            bad(std::move(line));
    }
    // An individual gets a fixed line whatever the registration field holds. For other bidder
    // types a field of nothing but blanks counts as empty, because it goes through norm first.
    if (type == "Individual")
        ok("OK: Individual bidder - GST/MSME/Gumasta/entity registration not required by "
           "software.");
    else if (norm(profiles::field_text(s.firm, "entity_regs")).empty())
        bad("WARNING: Entity registration list is blank. Annexure-II needs registration numbers + "
            "issue dates.");
    else
        ok("OK: Entity registrations will be printed in Annexure-II; manual certificate No./Date "
           "has first priority when entered.");

    // Looks at the bidder's files only, so a net worth document among the tender files does not
    // count here.
    std::vector<const DocumentItem*> networth;
    for (const DocumentItem& i : s.bidder_items)
        if (i.type == analysis::TYPE_NETWORTH)
            networth.push_back(&i);
    // Silent while there are no bidder documents at all, as the supporting PDF can only be missed
    // once some have been read.
    if (!s.bidder_items.empty() && networth.empty())
        bad("WARNING: CA Net Worth / Annexure-III supporting PDF not detected in Bidder "
            "Documents.");
    if (!networth.empty()) {
        ok("OK: CA/Net Worth supporting PDF detected; original RFP Annexure-III stays unfilled "
           "with attachment note.");
        bool udin = false;
        // One document that mentions UDIN is enough for the set. The text is upper-cased first, so
        // the letter case used in the certificate does not matter.
        for (const DocumentItem* i : networth)
            udin = udin || upper(i->text).find("UDIN") != std::string::npos;
        if (udin)
            ok("OK: UDIN text detected in CA/Net Worth document (not stored in bidder profile).");
        else
            bad("WARNING: UDIN text was not detected in the CA/Net Worth document. Verify the "
                "signed CA certificate manually.");
    }

    for (std::string line : document_check_lines(s.bidder_items, s.firm)) {
        // Here only "WARNING: " marks a problem, and lines with another prefix are shown in the ok
        // style.
        if (line.starts_with("WARNING: "))
            bad(std::move(line));
        else
            ok(std::move(line));
    }

    // In order of first appearance, counted as the ticks are: one district
    // whatever its spacing and letter case, shown as first written.
    // An RFP whose district was not read stands alone, named by its file.
    std::vector<std::pair<std::string, int>> districts;
    // Runs parallel to districts: the key at one index belongs to the name and count at the same
    // index, so both lists must grow together. Ticked RFPs from "Bhopal", "BHOPAL" and "Indore"
    // give two keys and the counts 2 and 1, with "Bhopal" as the name shown.
    std::vector<std::string> keys;
    for (const ReviewedRfp* r : ticked) {
        const std::string key = district_group_key(r->record);
        const auto it = std::find(keys.begin(), keys.end(), key);
        if (it == keys.end()) {
            keys.push_back(key);
            // The name comes from the first RFP of the group. A blank district would leave the
            // messages below without a subject, so the file name stands in for it.
            districts.emplace_back(district_key(r->record.district).empty()
                                       ? file_of(r->record) + " (district not detected)"
                                       : r->record.district,
                                   1);
        } else {
            ++districts[static_cast<std::size_t>(it - keys.begin())].second;
        }
    }
    // The amount is read once and compared with every district on its own; it is not divided among
    // the districts.
    const profiles::Money net_worth =
        profiles::money_decimal(s.firm.contains("net_worth") ? s.firm["net_worth"]
                                                             : profiles::BidderRecord());
    for (const auto& [district, n] : districts) {
        // The limit does not end the checks for the district: with 4 LSKs this error is followed
        // by the net worth line for the same 4.
        if (n > 3)
            bad("ERROR: " + std::to_string(n) + " LSKs selected in " + district + "; maximum 3.");
        // One LSK in a district needs Rs. 1,000,000, two or more need Rs. 2,000,000. A net worth
        // of 1,500,000 therefore passes in a district with one LSK and is reported as too low in a
        // district with two. An amount equal to the threshold meets it.
        const profiles::Money threshold = profiles::Money::from_rupees(n == 1 ? 1'000'000 : 2'000'000);
        if (net_worth >= threshold)
            ok("OK: " + district + ": Net Worth " + profiles::fmt_money(net_worth) + " meets Rs. " +
               profiles::fmt_money(threshold) + " threshold for " + std::to_string(n) + " LSK(s).");
        else
            bad("WARNING: " + district + ": Net Worth appears below Rs. " +
                profiles::fmt_money(threshold) + " threshold for " + std::to_string(n) +
                " LSK(s).");
    }
    if (!s.active_profile_key.empty())
        ok("OK: Bidder data is linked to a locally saved profile for next time.");
    return out;
}

}  // namespace ovn::assembly
