// The review of the inputs without a window: file lists, analyses (newest
// only), ticks with one district rule, corrections and receipts kept by RFP
// key, status lines; and the draft marking of a run started after a Yes.
#include <gtest/gtest.h>

#include <fstream>

#include "app/assembly/generation_run.h"
#include "app/assembly/readiness.h"
#include "app/assembly/review_session.h"
#include "app/profiles/bidder_text.h"
#include "app/profiles/profile_store.h"
#include "assembly_fixtures.h"
#include "bid_fixtures.h"

namespace ovn::assembly {
namespace {

namespace fs = std::filesystem;
using analysis::RfpRecord;
using testing::fixture;
using testing::fixture_tree;
using testing::temp_dir;

// Progress callback that drops its reports; the analyses need one, and these tests look only at
// results.
const ProgressFn quiet = [](int, const std::string&) {};

// Runs both analyses as the window does, on this thread.
void review(ReviewSession& s) {
    // Starting hands out a job, analysing it touches no session, and applying puts the result into
    // the session. The window can therefore run the middle step on a worker.
    EXPECT_TRUE(s.apply_tender(analyse_tender(s.start_tender_analysis(), quiet)));
    EXPECT_TRUE(s.apply_bidder(analyse_bidder(s.start_bidder_analysis(), quiet)));
}

// The path also serves as the RFP's key, so tests that need separate RFPs must pass different
// paths.
RfpRecord rfp(const std::string& path, const std::string& district, const std::string& lsk = "L") {
    RfpRecord r;
    r.path = path;
    r.district = district;
    r.lsk = lsk;
    return r;
}

// A session whose tender analysis found `records` (no files read).
ReviewSession with_rfps(const std::vector<RfpRecord>& records) {
    ReviewSession s;
    TenderResult result;
    // The result must carry the number of the analysis just started, because apply_tender refuses
    // a result that is not from the newest one.
    result.number = s.start_tender_analysis().number;
    for (const RfpRecord& r : records)
        result.rfps.push_back({r, false, std::nullopt});
    // Applying also sets the automatic ticks, so the session comes back with up to three RFPs
    // ticked and with four or more unticked.
    EXPECT_TRUE(s.apply_tender(result));
    return s;
}

// Ticks in row order, so one comparison shows the state of the whole list.
std::vector<bool> ticks(const ReviewSession& s) {
    std::vector<bool> out;
    for (const ReviewedRfp& r : s.state().rfps)
        out.push_back(r.ticked);
    return out;
}

TEST(ReviewSession, AddsEachFileOnceAndSetsTheTenderRoot) {
    const fs::path tender = fixture_tree("bid/tender/", "review_add");
    const fs::path rfp_file = tender / "SATNA_BARGAWAN" / "RFP_BARGAWAN.pdf";
    fs::create_directories(tender / "final_output");
    // A PDF from an earlier run's output must not be taken for a tender document, so a real RFP is
    // copied there under another name.
    fs::copy_file(rfp_file, tender / "final_output" / "old.pdf");
    ReviewSession s;
    s.add_tender({rfp_file});
    // The same file now arrives three ways: from the first call, inside the folder and by name
    // again. A path that does not exist is added as well, and neither may add to the count of six.
    s.add_tender({tender, rfp_file, tender / "no_such.pdf"});
    // The root stays the folder of the first file chosen, although a folder above it was added
    // later.
    EXPECT_EQ(s.state().tender_root, tender / "SATNA_BARGAWAN");
    // The folders are walked by the analysis, on its worker.
    EXPECT_TRUE(s.tender_paths().empty());
    EXPECT_TRUE(s.apply_tender(analyse_tender(s.start_tender_analysis(), quiet)));
    EXPECT_EQ(s.tender_paths().size(), 6u);  // the six tender PDFs, FINAL_OUTPUT left out
    // The file chosen first keeps its place at the front; the folder walk adds only what is not
    // yet listed.
    EXPECT_EQ(s.tender_paths().front(), rfp_file);
    for (const fs::path& p : s.tender_paths())
        EXPECT_EQ(p.string().find("final_output"), std::string::npos) << p;
}

TEST(ReviewSession, AFolderOfThousandsOfFilesGivesItsPdfsAndNoChoiceIsLost) {
    const fs::path big = temp_dir("review_big");
    // 40 folders of 75 files make 3000 files, none of them a PDF: odd numbers become .jpg and even
    // ones .txt. Only the two copies below should be found.
    for (int d = 0; d < 40; ++d) {
        const fs::path sub = big / ("scans " + std::to_string(d));
        fs::create_directories(sub);
        for (int f = 0; f < 75; ++f)
            std::ofstream(sub / ("page " + std::to_string(f) + (f % 2 ? ".jpg" : ".txt"))) << "x";
    }
    // The upper-case extension checks that PDFs are recognised whatever the case of their ending.
    fs::copy_file(fixture("bid/bidder/PAN.pdf"), big / "scans 7" / "PAN.PDF");
    fs::copy_file(fixture("bid/bidder/Aadhaar.pdf"), big / "scans 31" / "Aadhaar.pdf");
    const fs::path more = fixture_tree("bid/bidder/", "review_more");

    ReviewSession s;
    s.add_bidder({big});
    // This job is held back and analysed only after the second one has been started, which gives
    // the overlap without threads.
    const BidderJob first = s.start_bidder_analysis();
    // A second choice while the first analysis runs: the first is stale, and
    // the newer one reads both choices.
    s.add_bidder({more / "Net_Worth_Certificate.pdf"});
    const BidderJob second = s.start_bidder_analysis();
    // The stale result is refused although its analysis succeeded; applying it would show a list
    // without the second choice.
    EXPECT_FALSE(s.apply_bidder(analyse_bidder(first, quiet)));
    EXPECT_TRUE(s.apply_bidder(analyse_bidder(second, quiet)));
    // Within a folder the order is textual, so "scans 31" comes before "scans 7" because '3' sorts
    // before '7'. The second choice follows the whole first one.
    EXPECT_EQ(s.bidder_paths(),
              (std::vector<fs::path>{big / "scans 31" / "Aadhaar.pdf", big / "scans 7" / "PAN.PDF",
                                     more / "Net_Worth_Certificate.pdf"}));
    EXPECT_EQ(s.state().bidder_items.size(), 3u);
    // A later choice adds to the list read so far.
    s.add_bidder({more / "Letter_Head.pdf"});
    EXPECT_TRUE(s.apply_bidder(analyse_bidder(s.start_bidder_analysis(), quiet)));
    // The three files already read stay in place and the new one is appended, so a later choice
    // never replaces an earlier one.
    EXPECT_EQ(s.bidder_paths().size(), 4u);
    EXPECT_EQ(s.bidder_paths().back(), more / "Letter_Head.pdf");
}

TEST(ReviewSession, AnalysesTheSampleTenderAndBidder) {
    ReviewSession s;
    s.add_tender({fixture_tree("bid/tender/", "review_tender")});
    s.add_bidder({fixture_tree("bid/bidder/", "review_bidder")});
    review(s);
    ASSERT_EQ(s.state().rfps.size(), 2u);
    // Two RFPs are within the limit for automatic ticks, so both start ticked.
    EXPECT_EQ(ticks(s), (std::vector<bool>{true, true}));
    EXPECT_EQ(s.tender_status(), "6 Tender PDF(s) | 2 LSK RFP(s) detected | 2 ticked to APPLY");
    EXPECT_EQ(s.bidder_status(), std::to_string(s.bidder_paths().size()) + " bidder PDF(s)");
    EXPECT_EQ(s.state().bidder_items.size(), s.bidder_paths().size());
    // upload_index has to equal the item's position in the list, counted from 0 without gaps.
    for (std::size_t i = 0; i < s.state().bidder_items.size(); ++i)
        EXPECT_EQ(s.state().bidder_items[i].upload_index, static_cast<int>(i));
    const auto rows = s.rfp_rows();
    // U+2611 is the ticked ballot box shown in the apply column.
    EXPECT_EQ(rows[0].apply, "\u2611");
    EXPECT_EQ(rows[0].district, "SATNA");
    EXPECT_EQ(rows[0].receipt, "Not attached");
}

TEST(ReviewSession, OnlyTheNewestAnalysisOfASideIsApplied) {
    ReviewSession s;
    s.add_tender({fixture_tree("bid/tender/", "review_stale")});
    // Both jobs cover the same folder, so only their numbers decide which result is accepted.
    const TenderJob first = s.start_tender_analysis();
    const TenderJob second = s.start_tender_analysis();
    EXPECT_TRUE(s.apply_tender(analyse_tender(second, quiet)));
    // The older result arrives last, as from a slow worker, and must not overwrite the newer one.
    EXPECT_FALSE(s.apply_tender(analyse_tender(first, quiet)));
    EXPECT_EQ(s.state().rfps.size(), 2u);
    // Clearing makes a running analysis stale too.
    const BidderJob running = s.start_bidder_analysis();
    // The result applied next carries one item, so if clearing did not make the running job stale,
    // the cleared list would visibly fill again.
    s.clear_bidder();
    EXPECT_FALSE(s.apply_bidder({running.number, {analysis::DocumentItem{}}, {}}));
    EXPECT_TRUE(s.state().bidder_items.empty());
}

TEST(ReviewSession, AutomaticTicksFollowTheNumberOfRfps) {
    struct Case {
        std::vector<std::string> districts;
        std::vector<bool> expected;
    };
    // Up to three RFPs are all ticked, even when they share a district. With four none is ticked,
    // although two per district would satisfy the district rule, so the total decides here.
    const std::vector<Case> cases = {
        {{"SATNA"}, {true}},
        {{"SEHORE", "RAISEN"}, {true, true}},  // different districts: ticked all the same
        {{"A", "A", "A"}, {true, true, true}},
        {{"A", "A", "B", "B"}, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        std::vector<RfpRecord> records;
        for (std::size_t i = 0; i < c.districts.size(); ++i)
            records.push_back(rfp("/t/" + std::to_string(i) + ".pdf", c.districts[i]));
        EXPECT_EQ(ticks(with_rfps(records)), c.expected) << c.districts.size();
    }
}

TEST(ReviewSession, AtMostThreeTicksInOneDistrictHoweverItIsWritten) {
    // Five RFPs start unticked, so each first toggle below is a tick. The first four spell one
    // district with different case and outer spaces and must count together.
    ReviewSession s = with_rfps({rfp("/t/1.pdf", "Sehore"), rfp("/t/2.pdf", "SEHORE "),
                                 rfp("/t/3.pdf", " sehore"), rfp("/t/4.pdf", "Sehore"),
                                 rfp("/t/5.pdf", "Raisen")});
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(s.toggle_rfp(i).has_value());
    // toggle_rfp returns the message to show when it refuses, and nothing when the toggle was
    // done. The refused row stays unticked, as the ticks below confirm.
    EXPECT_EQ(s.toggle_rfp(3).value_or(""),
              "Maximum 3 LSKs can be applied in district Sehore.\n\nUntick one selected LSK before "
              "choosing another.");
    EXPECT_FALSE(s.toggle_rfp(4).has_value());  // another district
    EXPECT_EQ(ticks(s), (std::vector<bool>{true, true, true, false, true}));
    // Unticking row 0 lowers the district from three to two, so row 3 can take the free place.
    // With Raisen's row that leaves 4 ticked.
    EXPECT_FALSE(s.toggle_rfp(0).has_value());  // untick frees a place
    EXPECT_FALSE(s.toggle_rfp(3).has_value());
    // The records were applied without adding files, so the status counts 0 PDFs beside 5 RFPs.
    EXPECT_EQ(s.tender_status(), "0 Tender PDF(s) | 5 LSK RFP(s) detected | 4 ticked to APPLY");
    // Rows 0 to 4 exist, so 5 is the first index past the end.
    EXPECT_THROW(s.toggle_rfp(5), std::out_of_range);
}

TEST(ReviewSession, RfpsWithoutADistrictAreNotOneDistrict) {
    // Five blank districts would break the limit of three if they were grouped. An empty name and
    // a single space both mean no district, and each such RFP stands alone.
    ReviewSession s = with_rfps({rfp("/t/1.pdf", ""), rfp("/t/2.pdf", " "), rfp("/t/3.pdf", ""),
                                 rfp("/t/4.pdf", ""), rfp("/t/5.pdf", "")});
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_FALSE(s.toggle_rfp(i).has_value()) << i;
    EXPECT_EQ(ticks(s), (std::vector<bool>{true, true, true, true, true}));
    // The group key must differ between RFPs without a district, while a named district gives one
    // key for differing case and spaces.
    EXPECT_NE(district_group_key(s.state().rfps[0].record),
              district_group_key(s.state().rfps[1].record));
    EXPECT_EQ(district_group_key(rfp("/t/a.pdf", " sehore")), district_group_key(rfp("/t/b.pdf", "SEHORE")));
}

TEST(ReviewSession, EditingRebuildsTicksAndKeepsCorrectionsByKey) {
    ReviewSession s;
    s.add_tender({fixture_tree("bid/tender/", "review_edit")});
    review(s);
    ASSERT_EQ(s.state().rfps.size(), 2u);
    // Both rows start ticked, so these two toggles leave none ticked, which is the state the edit
    // has to rebuild from.
    s.toggle_rfp(0);
    s.toggle_rfp(1);
    EXPECT_EQ(ticks(s), (std::vector<bool>{false, false}));
    const std::string key = s.state().rfps[0].record.path;
    // Kept before the edit empties it, to compare with what the next analysis detects.
    const std::string detected_ref = s.state().rfps[0].record.ref_no;
    // The correction is normalised: outer spaces go and inner runs shrink to one, so "  NEW   NAME
    // " becomes "NEW NAME".
    s.edit_rfp(0, {{"lsk", "  NEW   NAME "}, {"ref_no", ""}, {"district", "SATNA"}});
    EXPECT_EQ(ticks(s), (std::vector<bool>{true, true}));  // none left: ticked again
    EXPECT_EQ(s.state().rfps[0].record.lsk, "NEW NAME");
    EXPECT_EQ(s.state().rfps[0].record.ref_no, "");  // an empty correction shows at once
    EXPECT_FALSE(s.state().rfps[0].record.is_template);

    // The next analysis keeps the non-empty corrections and brings the
    // detected reference back.
    EXPECT_TRUE(s.apply_tender(analyse_tender(s.start_tender_analysis(), quiet)));
    const ReviewedRfp& again = s.state().rfps[0];
    // Corrections are found again by the record's path; this makes sure row 0 is still the same
    // RFP before its fields are compared.
    ASSERT_EQ(again.record.path, key);
    EXPECT_EQ(again.record.lsk, "NEW NAME");
    // An empty correction lasts only until the next analysis, unlike the LSK name, which stays
    // corrected.
    EXPECT_EQ(again.record.ref_no, detected_ref);
    EXPECT_FALSE(again.record.is_template);
    EXPECT_FALSE(again.record.ref_needs_review);
}

TEST(ReviewSession, ReceiptsAreAttachedPerRfpAndSurviveAnalysis) {
    ReviewSession s;
    s.add_tender({fixture_tree("bid/tender/", "review_receipt")});
    review(s);
    ASSERT_EQ(s.state().rfps.size(), 2u);
    const fs::path folder = temp_dir("review_receipt_pdfs");
    const fs::path photo = fixture("bid/inputs/receipt_photo.png");
    const fs::path pdf = fixture("bid/inputs/scanned_receipt.pdf");

    // Row 0 gets a picture, which has to be converted into a PDF in the folder; row 1 gets a PDF,
    // which needs no conversion.
    s.attach_receipt(0, photo, folder);
    s.attach_receipt(1, pdf, folder);
    const auto& rows = s.state().rfps;
    // Stops the test before the optional receipts are dereferenced.
    ASSERT_TRUE(rows[0].receipt && rows[1].receipt);
    EXPECT_EQ(rows[0].receipt->pdf.parent_path(), folder);
    EXPECT_TRUE(rows[0].receipt->pdf.string().ends_with("_emd_receipt.pdf"));
    EXPECT_GT(fs::file_size(rows[0].receipt->pdf), 0u);
    EXPECT_EQ(rows[1].receipt->pdf, pdf);  // a PDF is used as it is
    // Only the converted file is listed as made by the session. The user's own PDF must not appear
    // there, since it was not created here.
    EXPECT_EQ(s.made_files(), std::vector<fs::path>{rows[0].receipt->pdf});
    // The row shows the name of the file the user chose, not that of the converted PDF.
    EXPECT_EQ(s.rfp_rows()[0].receipt, "Attached: receipt_photo.png");

    // A file that is no picture changes nothing.
    const fs::path odd = folder / "receipt.heic";
    std::ofstream(odd) << "not a picture";
    // The failed attach must leave row 1's earlier receipt in place, so the new file has to be
    // converted before the old receipt is given up.
    EXPECT_ANY_THROW(s.attach_receipt(1, odd, folder));
    EXPECT_EQ(s.state().rfps[1].receipt->pdf, pdf);

    EXPECT_TRUE(s.apply_tender(analyse_tender(s.start_tender_analysis(), quiet)));
    EXPECT_TRUE(s.state().rfps[0].receipt.has_value());
    // A removal has to be remembered like an attachment; otherwise the next analysis would bring
    // the receipt back from the data kept by key.
    s.remove_receipt(0);
    EXPECT_FALSE(s.state().rfps[0].receipt.has_value());
    EXPECT_TRUE(s.apply_tender(analyse_tender(s.start_tender_analysis(), quiet)));
    EXPECT_FALSE(s.state().rfps[0].receipt.has_value());
    EXPECT_TRUE(s.state().rfps[1].receipt.has_value());
}

TEST(ReviewSession, ConvertedReceiptsOfOneDeepFolderGetTheirOwnNames) {
    const fs::path folder = temp_dir("review_receipt_names");
    // The two RFP paths share a folder name of 80 characters and differ only in the last letter of
    // the file name. A receipt name cut to a fixed length from the front would be the same for
    // both, and the second would overwrite the first.
    const std::string deep(80, 'x');
    const fs::path photo = fixture("bid/inputs/receipt_photo.png");
    const fs::path a = receipt_pdf_for(photo, "/" + deep + "/RFP_A.pdf", folder);
    const fs::path b = receipt_pdf_for(photo, "/" + deep + "/RFP_B.pdf", folder);
    EXPECT_NE(a, b);
    EXPECT_TRUE(fs::exists(a) && fs::exists(b));
}

TEST(ReviewSession, ClearingASideLeavesTheOther) {
    ReviewSession s;
    s.add_tender({fixture_tree("bid/tender/", "review_clear_t")});
    s.add_bidder({fixture_tree("bid/bidder/", "review_clear_b")});
    review(s);
    // The signature belongs to the bidder side, so it has to appear in the bidder status and
    // disappear with clear_bidder.
    signatures::select_signature(s.state().signature, fixture("bid/inputs/signature.png"), "");
    EXPECT_TRUE(s.bidder_status().find(" | Signature: ") != std::string::npos);
    s.clear_tender();
    EXPECT_TRUE(s.state().rfps.empty() && s.tender_paths().empty());
    EXPECT_TRUE(s.state().tender_root.empty());
    // Checked between the two clears, as this is the only moment that shows the tender side being
    // cleared alone.
    EXPECT_FALSE(s.state().bidder_items.empty());
    s.clear_bidder();
    EXPECT_TRUE(s.state().bidder_items.empty() && s.bidder_paths().empty());
    // Clearing the bidder also drops the choice made in this session, so one bidder's signature is
    // not carried over to the next.
    EXPECT_FALSE(s.state().signature.sig_selected_this_session);
    EXPECT_TRUE(s.state().signature.sig.empty());
}

// ---- one district rule and drafts in the run's start ----

ReviewState ready_state(const std::vector<RfpRecord>& records) {
    ReviewState s;
    s.firm = profiles::bidder_record_from_text(profiles::parse_bidder_text_blob(fixtures::bidder_note()));
    // The signature is selected under the firm's own profile key, so the firm must be read from
    // the note first.
    signatures::select_signature(s.signature, fixture("bid/inputs/signature.png"),
                                 profiles::profile_key(s.firm));
    // Every RFP is added ticked and without a receipt, bypassing toggle_rfp. This lets a test
    // build a state with more ticks than the session would allow.
    for (const RfpRecord& r : records)
        s.rfps.push_back({r, true, std::nullopt});
    return s;
}

TEST(RunStart, DistrictsAreCountedWithOneNormalisation) {
    const ReviewState s = ready_state({rfp("/t/1.pdf", "Sehore"), rfp("/t/2.pdf", "SEHORE "),
                                       rfp("/t/3.pdf", "sehore"), rfp("/t/4.pdf", " Sehore")});
    // The callback says yes to every question, so the refusal shows that the limit of three cannot
    // be confirmed away. All four spellings count as one district: 4 is more than 3.
    const StartDecision d = check_run_start(s, [](const std::string&) { return true; });
    EXPECT_EQ(d.refusal.value_or(""), "More than 3 LSKs selected in: Sehore");

    // The readiness check counts them the same way: one line for the district.
    const ReviewState two = ready_state({rfp("/t/1.pdf", "Sehore"), rfp("/t/2.pdf", "SEHORE ")});
    // If the two spellings were counted apart, there would be two threshold lines of 1 LSK each
    // instead of one line for 2.
    int district_lines = 0;
    for (const ReadinessLine& l : readiness_lines(two))
        if (l.text.find("threshold for") != std::string::npos) {
            ++district_lines;
            EXPECT_NE(l.text.find("for 2 LSK(s)"), std::string::npos) << l.text;
        }
    EXPECT_EQ(district_lines, 1);
}

TEST(RunStart, AYesToAGapMakesTheRunADraft) {
    const ReviewState s = ready_state({rfp("/t/1.pdf", "SATNA", "BARGAWAN")});
    std::vector<std::string> asked;
    // Collects the questions as well as agreeing, so the test can prove that one was asked before
    // the run became a draft.
    const StartDecision yes = check_run_start(s, [&](const std::string& q) {
        asked.push_back(q);
        return true;
    });
    ASSERT_TRUE(yes.go());
    ASSERT_FALSE(asked.empty());  // no payment slip among the documents
    EXPECT_TRUE(yes.draft);
    // The draft mark travels from the decision into the snapshot and from there into the file
    // name.
    const RunSnapshot snap = take_snapshot(s, yes, temp_dir("draft_out"), {});
    EXPECT_TRUE(snap.draft);
    EXPECT_EQ(bid_file_name(s.rfps[0].record, snap.draft), "SATNA_BARGAWAN_DRAFT_TECHNICAL_BID.pdf");
    // Without the second argument the name is that of a final bid, so callers must pass the draft
    // flag on.
    EXPECT_EQ(bid_file_name(s.rfps[0].record), "SATNA_BARGAWAN_FINAL_TECHNICAL_BID.pdf");

    // The result is filled by hand, so the messages are checked without generating a bid.
    RunResult r;
    r.draft = true;
    r.output_folder = "/out";
    MadeBid bid;
    bid.path = "/out/SATNA_BARGAWAN_DRAFT_TECHNICAL_BID.pdf";
    bid.size = 1'000'000;
    bid.district = "SATNA";
    bid.lsk = "BARGAWAN";
    r.made.push_back(bid);
    const FinishMessages m = finish_messages(r);
    ASSERT_TRUE(m.done.has_value());
    EXPECT_NE(m.done->find("generated 1 DRAFT Technical Bid PDF(s)"), std::string::npos);
    EXPECT_NE(m.done->find("\n\nDRAFT: "), std::string::npos);
    // The same result, now marked final, must lose every mention of DRAFT. The path changes too,
    // because the old file name contains that word and could show up in the message.
    r.draft = false;
    r.made[0].path = "/out/SATNA_BARGAWAN_FINAL_TECHNICAL_BID.pdf";
    EXPECT_NE(finish_messages(r).done->find("generated 1 final Technical Bid PDF(s)"), std::string::npos);
    EXPECT_EQ(finish_messages(r).done->find("DRAFT"), std::string::npos);
}

// A bidder file whose page holds an inline picture claiming 20000 x 20000
// pixels: every reader unpacks such a picture whole (hundreds of megabytes
// from a file of a few hundred bytes), so the file is not read at all.
TEST(ReviewAnalysis, AFileOverItsBudgetIsNotRead) {
    const fs::path dir = temp_dir("review_over_budget");
    // At 8 bits per grey pixel the claimed picture is 20000 x 20000 = 400,000,000 bytes. The text
    // after it would identify the document if the page were read.
    const std::string content =
        "q 9 0 0 9 0 0 cm BI /W 20000 /H 20000 /BPC 8 /CS /G /F /Fl ID xyz EI Q "
        "BT /F1 24 Tf 72 720 Td (GST REGISTRATION CERTIFICATE) Tj ET";
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> at;
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 "
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, because the cross-reference table
        // must point at the first byte of "N 0 obj".
        at.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // Five entries: the free entry 0 and the four objects. The format needs entries of exactly 20
    // bytes, which is why each one ends in a space and a newline.
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (size_t o : at) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    const fs::path file = dir / "GST_Certificate.pdf";
    fixtures::save_file(file, pdf);
    const fs::path plain = dir / "Other.pdf";
    // Both strings are 20 characters long, so the 2 x 2 picture leaves the stream length and all
    // offsets valid. The files differ only in the claimed size.
    fixtures::save_file(plain, std::string(pdf).replace(pdf.find("BI /W 20000 /H 20000"), 20, "BI /W 00002 /H 00002"));

    BidderJob job;
    job.added = {file, plain};
    const BidderResult r = analyse_bidder(job, quiet);
    ASSERT_EQ(r.items.size(), 2u);
    // Picks the items by file name, so the test does not depend on the order in which the analysis
    // returns them.
    const auto& over = fs::path(r.items[0].path).filename() == "GST_Certificate.pdf" ? r.items[0] : r.items[1];
    const auto& fine = &over == &r.items[0] ? r.items[1] : r.items[0];
    EXPECT_EQ(over.text, "");
    // The type stays OTHER even though the file name speaks of a GST certificate.
    EXPECT_EQ(over.type, "OTHER");
    EXPECT_NE(fine.text.find("GST REGISTRATION CERTIFICATE"), std::string::npos) << "a small one is read";
}

}  // namespace
}  // namespace ovn::assembly
