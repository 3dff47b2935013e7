#include <gtest/gtest.h>

#include <chrono>

#include "app/pdf/save.h"

#include "app/assembly/bid_error.h"
#include "app/assembly/generation_run.h"
#include "app/assembly/model_rfp_fallback.h"
#include "app/assembly/readiness.h"
#include "app/assembly/review_inputs.h"
#include "app/common/atomic_file.h"
#include "app/common/build_settings.h"
#include "app/pdf/document.h"
#include "app/pdf/image_pdf.h"
#include "app/profiles/bidder_text.h"
#include "app/profiles/money.h"
#include "app/profiles/profile_store.h"
#include "assembly_fixtures.h"
#include "bid_fixtures.h"
#include "fixture_doc.h"

namespace ovn::assembly {
namespace {

namespace fs = std::filesystem;
using analysis::DocumentItem;
using testing::fixture;
using testing::temp_dir;

const ProgressFn quiet = [](int, const std::string&) {};

bool has(const std::string& text, const std::string& needle) {
    return text.find(needle) != std::string::npos;
}

profiles::BidderRecord sample_bidder() {
    return profiles::bidder_record_from_text(profiles::parse_bidder_text_blob(fixtures::bidder_note()));
}

// The sample tender and bidder folders reviewed, the signature chosen for
// this bidder.
ReviewState reviewed(const fs::path& tender, const fs::path& bidder) {
    // The firm has to be set before the signature, because the signature is stored with the key
    // made from that firm, and check_run_start refuses a signature whose key belongs to another
    // bidder. Tests with no bidder documents pass an empty path as the second folder.
    ReviewState s;
    s.firm = sample_bidder();
    review_tender(s, {tender}, quiet);
    review_bidder(s, {bidder}, quiet);
    signatures::select_signature(s.signature, fixture("bid/inputs/signature.png"),
                                 profiles::profile_key(s.firm));
    return s;
}

struct RunHarness {
    std::shared_ptr<testing::StepLog> log = std::make_shared<testing::StepLog>();
    RunSteps steps;
    std::vector<std::pair<int, std::string>> progress;
    RunResult result;
    RunHarness() {
        steps.bid = testing::stand_in_steps(log);
        steps.compress = default_run_steps().compress;
        steps.flatten = default_run_steps().flatten;
    }
    void go(const RunSnapshot& snapshot) {
        result = run_generation(snapshot, steps, [&](int p, const std::string& t) {
            progress.emplace_back(p, t);
        });
    }
};

std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Directory iteration has no set order, so the names are sorted before a test compares them
    // with a list. Leftover temporary files and folders would appear here too, which makes an
    // exact comparison also a check that the run cleaned up.
    std::sort(names.begin(), names.end());
    return names;
}

// The full way through with nothing replaced but the bid steps: two RFPs of one district, the
// bidder's papers, and a receipt for each RFP. The question callback fails the test, so the review
// must leave nothing open. The checks go from the file names over the marks on the pages to the
// progress values and the closing message.
TEST(GenerationRun, TwoLsksOfOneDistrict) {
    const fs::path tender = testing::fixture_tree("bid/tender/", "two_lsks_tender");
    const fs::path bidder = testing::fixture_tree("bid/bidder/", "two_lsks_bidder");
    const fs::path out = temp_dir("two_lsks_out");
    ReviewState state = reviewed(tender, bidder);
    ASSERT_EQ(state.rfps.size(), 2u);
    ASSERT_TRUE(state.rfps[0].ticked && state.rfps[1].ticked);  // one to three RFPs: all ticked

    const StartDecision start = check_run_start(state, [](const std::string& q) {
        ADD_FAILURE() << "unexpected question: " << q;
        return false;
    });
    ASSERT_TRUE(start.go()) << start.refusal.value_or("");
    RunHarness run;
    run.go(take_snapshot(state, start, out, fixture("bid/model/BASE_RFP_MODEL_2026.pdf")));
    const RunResult& r = run.result;
    // The text after the check is evaluated only when the check fails, so front() is not called on
    // an empty list here.
    ASSERT_TRUE(r.failures.empty()) << r.failures.front();
    ASSERT_EQ(r.made.size(), 2u);
    EXPECT_EQ(files_in(out), (std::vector<std::string>{"SATNA_BARGAWAN_FINAL_TECHNICAL_BID.pdf",
                                                       "SATNA_RAMPUR_BAGHELAN_FINAL_TECHNICAL_BID.pdf"}));

    // Each bid opens with its own receipt, found by the folder it lies in.
    for (const MadeBid& b : r.made) {
        const auto pages = testing::page_texts(b.path);
        testing::save_pages_if_asked(b.path, "run-" + b.lsk);
        EXPECT_EQ(testing::signing_mark(pages[0]), "receipt") << b.lsk;
        EXPECT_TRUE(has(pages[0], b.lsk)) << b.lsk;
        EXPECT_EQ(testing::signing_mark(pages[1]), "cover") << b.lsk;
        EXPECT_TRUE(b.positional_receipts.empty());
        // A page without a signature or an initial fails the test, whichever part of the bid it
        // comes from. The page number in the message counts from 1.
        for (std::size_t i = 0; i < pages.size(); ++i)
            EXPECT_NE(testing::signing_mark(pages[i]), "") << b.lsk << " page " << i + 1;
        EXPECT_EQ(b.size, static_cast<long long>(fs::file_size(b.path)));
    }
    // Annexure X of both lists both LSKs of the district.
    for (const JustifyRequest& j : run.log->justified) {
        if (j.annexure_no == "X") {
            EXPECT_EQ(j.same_district_count, 2);
        }
    }

    // Progress: 10 + 75 (idx - 1) / n when a bid starts, 82 at its size step.
    std::vector<int> values;
    for (const auto& [p, t] : run.progress)
        values.push_back(p);
    // For the second of two bids 75 * 1 / 2 is 37 in whole numbers, which gives 47. The value
    // therefore falls from 82 back to 47 between the bids, and that is expected here.
    EXPECT_EQ(values, (std::vector<int>{10, 82, 47, 82}));
    // Folders are read in sorted order: Bargawan's comes first.
    EXPECT_EQ(run.progress[0].second, "Generating 1/2: SATNA - BARGAWAN");
    EXPECT_EQ(run.progress[1].second, "Preserving selectable PDF: SATNA - BARGAWAN");
    EXPECT_EQ(run.progress[2].second, "Generating 2/2: SATNA - RAMPUR BAGHELAN");

    const FinishMessages m = finish_messages(r);
    EXPECT_FALSE(m.errors);
    EXPECT_FALSE(m.fallback);
    ASSERT_TRUE(m.done);
    EXPECT_EQ(m.progress, 100);
    EXPECT_EQ(m.status, "Completed successfully");
    // The expected text is split around the file sizes, because these depend on the compression;
    // the parts before and after a size must appear word for word.
    EXPECT_TRUE(has(*m.done, std::string(ORVANE_APP_NAME) +
                                 " generated 2 final Technical Bid PDF(s) saved to:\n" + out.string() +
                                 "\n\nFinal PDF: kept selectable and compressed, below 28 MB per file.\n"
                                 "SATNA_BARGAWAN_FINAL_TECHNICAL_BID.pdf  ("));
    EXPECT_TRUE(has(*m.done, " MB)  |  Category B\nSATNA_RAMPUR_BAGHELAN_FINAL_TECHNICAL_BID.pdf  ("));
    EXPECT_TRUE(has(*m.done, " MB)  |  Category A\n\nBidder data has been remembered machine-wide for "
                             "next time. Annexure VII filling is unchanged and only the selected "
                             "signature/seal is added there."));
    // The fixture is built again just to learn which page it leaves blank. The layout counts pages
    // from 0 and the message from 1, hence the added one.
    fixtures::BlankPagesLayout layout;
    fixtures::rfp_with_blank_pages(&layout);
    EXPECT_TRUE(has(*m.done, "\n\nALERT: Accidental blank RFP page(s) removed before finalisation: "
                             "RFP_BARGAWAN.pdf page " +
                                 std::to_string(layout.blank_page + 1) + "."));
}

// The sample RFP lacks a heading the assembly needs, so the bid is rebuilt on the model RFP. It
// counts as made, not failed, but carries a fallback record that tells where parts came from: the
// cover is still the tender's own ("target"), while Annexure IX is the model's form left blank
// ("template_blank"). The first failure is kept so that the closing message can give the reason.
TEST(GenerationRun, AnRfpThatCannotBeProcessedIsMadeFromTheModel) {
    const fs::path tender = testing::fixture_tree("bid/fallback/", "fallback_tender");
    const fs::path out = temp_dir("fallback_out");
    ReviewState state = reviewed(tender, fs::path());
    ASSERT_EQ(state.rfps.size(), 1u);
    // Yes to whatever is asked: the questions have their own test below.
    const StartDecision start = check_run_start(state, [](const std::string&) { return true; });
    ASSERT_TRUE(start.go());
    RunHarness run;
    run.go(take_snapshot(state, start, out, fixture("bid/model/BASE_RFP_MODEL_2026.pdf")));
    const RunResult& r = run.result;
    ASSERT_EQ(r.made.size(), 1u) << (r.failures.empty() ? "" : r.failures[0]);
    ASSERT_TRUE(r.made[0].fallback);
    EXPECT_EQ(r.made[0].fallback->ix_source, "template_blank");
    EXPECT_EQ(r.made[0].fallback->cover_source, "target");
    EXPECT_TRUE(has(r.made[0].fallback->first_failure, "Required annexure heading(s) not detected: ANNEXURE-III"));
    EXPECT_EQ(files_in(out), std::vector<std::string>{"SEHORE_ASHTA_FINAL_TECHNICAL_BID.pdf"});
    const auto pages = testing::page_texts(r.made[0].path);
    testing::save_pages_if_asked(r.made[0].path, "fallback");
    EXPECT_TRUE(has(pages[0], "Ashta") || has(pages[0], "ASHTA"));  // its receipt
    EXPECT_TRUE(has(pages[1], "AT - ASHTA"));                        // the district's cover

    const FinishMessages m = finish_messages(r);
    ASSERT_TRUE(m.fallback);
    // The run's own first failure is put into the expected text, so the test fixes the wording
    // around it and the two lists: the tenders that used the model, and those whose Annexure IX
    // stayed blank.
    EXPECT_EQ(*m.fallback,
              "The Bhopal base RFP was used as a fallback template for 1 tender(s) whose own RFP could "
              "not be processed directly:\n\n- SEHORE - ASHTA\n  Own RFP: " +
                  r.made[0].fallback->first_failure +
                  "\n\nIMPORTANT: For the following, this "
              "district's own Annexure IX (Jurisdiction of Lok Seva Kendra / village-ward list) could "
              "not be found either, so it was left BLANK (the Bhopal base RFP has no real village/ward "
              "data to borrow - filling it in would be guessing). Please fill Annexure IX by hand in "
              "the generated PDF(s) before submission:\n\n- SEHORE - ASHTA");
}

// A snapshot of RFP files written for the test, one ticked record each.
RunSnapshot snapshot_of(const std::vector<std::pair<fs::path, analysis::RfpRecord>>& rfps,
                        const fs::path& out, const fs::path& model) {
    RunSnapshot s;
    for (const auto& [path, record] : rfps) {
        ReviewedRfp r;
        r.record = record;
        // The path given by the test wins over whatever the record holds. The record is copied, so
        // the caller's own stays as it was.
        r.record.path = path.string();
        r.ticked = true;
        s.ticked.push_back(r);
    }
    // One empty entry per ticked RFP keeps the two lists the same length; a bid made from this
    // snapshot has no payment receipt.
    s.receipts.receipts.resize(s.ticked.size());
    s.output_folder = out;
    s.firm = sample_bidder();
    // The optional needs a value before its path can be set. The signature is put in directly,
    // without the selection step, so nothing ties it to a bidder's key here.
    s.sig = signatures::SignatureAsset{};
    s.sig->path = fixture("bid/inputs/signature.png");
    s.model_rfp = model;
    s.prep_date = "20/03/2026";
    s.sla_answer = "No";
    return s;
}

analysis::RfpRecord record(const std::string& district, const std::string& lsk) {
    // The other fields keep their defaults. Empty arguments stand for a cover whose district or
    // LSK was not read.
    analysis::RfpRecord r;
    r.district = district;
    r.lsk = lsk;
    return r;
}

// The bad file stands in the middle, so the bid after it shows that the run went on. Its failure
// sends the run to the model RFP, which does not exist, so the failure text joins both reasons.
// The third record has neither district nor LSK, and its file name takes the words DISTRICT and
// LSK in their place.
TEST(GenerationRun, OneFailureDoesNotStopTheOthersAndLeavesNothingBehind) {
    const fs::path out = temp_dir("one_fails_out");
    const fs::path rampur = fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf");
    // Just a path: nothing is written there, so opening the model has to fail. As it lies in the
    // output folder, the file list below would also show it if a run created it.
    const fs::path missing_model = out / "no_model.pdf";
    RunHarness run;
    run.go(snapshot_of({{rampur, record("SATNA", "RAMPUR BAGHELAN")},
                        {fs::path(OVN_CORPUS_DIR) / "qpdf__bad1.pdf", record("SATNA", "KOTAR")},
                        {rampur, record("", "")}},
                       out, missing_model));
    const RunResult& r = run.result;
    ASSERT_EQ(r.made.size(), 2u);
    ASSERT_EQ(r.failures.size(), 1u);
    // The first failure led to the model, which is missing: both are shown.
    EXPECT_TRUE(r.failures[0].starts_with(std::string("qpdf__bad1.pdf: ") + MSG_TEMPLATE_MISSING +
                                          " The RFP itself could not be used: "))
        << r.failures[0];
    EXPECT_EQ(files_in(out), (std::vector<std::string>{"DISTRICT_LSK_FINAL_TECHNICAL_BID.pdf",
                                                       "SATNA_RAMPUR_BAGHELAN_FINAL_TECHNICAL_BID.pdf"}));
    const FinishMessages m = finish_messages(r);
    // Errors and the done message come together when a part of the bids was made. The number in
    // the done message is that of the finished files, 2 out of 3 RFPs.
    EXPECT_EQ(*m.errors, "Some files failed:\n\n" + r.failures[0]);
    ASSERT_TRUE(m.done);
    EXPECT_TRUE(has(*m.done, "2 final Technical Bid PDF(s)"));
    EXPECT_TRUE(has(*m.done, "DISTRICT_LSK_FINAL_TECHNICAL_BID.pdf  ("));
}

// Each RFP whose district was not read is a district of its own: Annexure X
// counts it alone, and the run's texts name what the cover did give.
TEST(GenerationRun, RfpsWithoutADistrictAreNotOneDistrict) {
    const fs::path out = temp_dir("no_district_out");
    const fs::path in = temp_dir("no_district_in");
    std::vector<fs::path> files;
    // Copies of one RFP under three names, so that what tells the bids apart is the record and the
    // file name, not the content.
    for (const char* name : {"RFP_1.pdf", "RFP_2.pdf", "RFP_3.pdf"}) {
        files.push_back(in / name);
        fs::copy_file(fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf"), files.back());
    }
    RunHarness run;
    run.go(snapshot_of({{files[0], record("", "KOTAR")}, {files[1], record("", "")}, {files[2], record("SATNA", "")}},
                       out, fixture("bid/model/BASE_RFP_MODEL_2026.pdf")));
    ASSERT_EQ(run.result.made.size(), 3u) << run.result.failures.front();
    // Counted so that the check inside the loop cannot pass by meeting no Annexure X at all: three
    // bids have to give three.
    int annexure_x = 0;
    for (const JustifyRequest& j : run.log->justified) {
        if (j.annexure_no == "X") {
            EXPECT_EQ(j.same_district_count, 1);
            ++annexure_x;
        }
    }
    EXPECT_EQ(annexure_x, 3);
    std::vector<std::string> started;
    for (const auto& [p, t] : run.progress)
        started.push_back(t);
    // The label takes what is there: the LSK alone for the first RFP, the file name for the
    // second, which has neither part, and the district alone for the third.
    EXPECT_EQ(started, (std::vector<std::string>{
                           "Generating 1/3: KOTAR", "Preserving selectable PDF: KOTAR",
                           "Generating 2/3: RFP_2.pdf", "Preserving selectable PDF: RFP_2.pdf",
                           "Generating 3/3: SATNA",
                           "Preserving selectable PDF: SATNA"}));
}

// Spaces alone count as blank, and a blank part drops out together with its dash; the file name is
// used when both parts are blank. The fallback message uses the same labels, checked here on two
// hand-built records with no run behind them.
TEST(GenerationRun, BidLabels) {
    EXPECT_EQ(bid_label("SATNA", "KOTAR", "f.pdf"), "SATNA - KOTAR");
    EXPECT_EQ(bid_label(" ", "KOTAR", "f.pdf"), "KOTAR");
    EXPECT_EQ(bid_label("SATNA", "", "f.pdf"), "SATNA");
    EXPECT_EQ(bid_label("", " ", "f.pdf"), "f.pdf");
    RunResult r;
    // Both records belong in the list of tenders that used the model, but just the one with
    // "template_blank" belongs in the second list, about Annexure IX. The ends_with check below
    // shows that SATNA is not in it.
    r.fallbacks.push_back(FallbackUse{"", "", "broken", "template_blank", "target", "rfp_9.pdf"});
    r.fallbacks.push_back(FallbackUse{"SATNA", "", "broken", "target", "target", "rfp_8.pdf"});
    const FinishMessages m = finish_messages(r);
    ASSERT_TRUE(m.fallback);
    EXPECT_TRUE(has(*m.fallback,
                    "directly:\n\n- rfp_9.pdf\n  Own RFP: broken\n- SATNA\n  Own RFP: broken\n\n"
                    "IMPORTANT:"))
        << *m.fallback;
    EXPECT_TRUE(m.fallback->ends_with("submission:\n\n- rfp_9.pdf")) << *m.fallback;
}

// The two names differ in case alone. A file system that tells case apart would keep both files
// without help, so the "_2" shows that the run compares names without regard to case; where case
// is ignored, the second bid would otherwise replace the first. The second file keeps its own
// spelling.
TEST(GenerationRun, TwoRfpsOfOneNameGiveTwoFiles) {
    const fs::path out = temp_dir("same_name_out");
    const fs::path rampur = fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf");
    RunHarness run;
    run.go(snapshot_of({{rampur, record("SATNA", "RAMPUR")}, {rampur, record("Satna", "Rampur")}}, out,
                       fixture("bid/model/BASE_RFP_MODEL_2026.pdf")));
    EXPECT_EQ(run.result.made.size(), 2u);
    EXPECT_EQ(files_in(out), (std::vector<std::string>{"SATNA_RAMPUR_FINAL_TECHNICAL_BID.pdf",
                                                       "Satna_Rampur_2_FINAL_TECHNICAL_BID.pdf"}));
}

// Puts a file under the name the new bid will take, then lets the run fail in three ways: a result
// that is too large, flattening that misses the target, and a step that throws. The old bytes must
// still be there each time. The last part lets a run finish and expects the old bytes to be gone.
TEST(GenerationRun, AnEarlierBidIsReplacedOnlyByAFinishedOne) {
    const fs::path out = temp_dir("earlier_out");
    const fs::path rampur = fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf");
    const fs::path earlier = out / "SATNA_RAMPUR_FINAL_TECHNICAL_BID.pdf";
    write_file_atomically(earlier, "earlier bid");
    const RunSnapshot s = snapshot_of({{rampur, record("SATNA", "RAMPUR")}}, out,
                                      fixture("bid/model/BASE_RFP_MODEL_2026.pdf"));

    // change works on a fresh harness and a copy of the snapshot, so one case cannot affect the
    // next. failure is the whole text expected, with the file name of the RFP in front.
    struct Case {
        const char* what;
        std::function<void(RunHarness&, RunSnapshot&)> change;
        std::string failure;
    } cases[] = {
        {"too large after compression",
         [](RunHarness& run, RunSnapshot&) {
             // 30,000,000 bytes is over the limit whether 28 MB is taken as 28,000,000 or as
             // 29,360,128 bytes. No message is set in the result, so the run has to supply the
             // general one.
             run.steps.compress = [](const fs::path&) { SizeResult r;
                 r.size = 30'000'000;
                 return r; };
         },
         "RFP_RAMPUR_BAGHELAN.pdf: Final PDF could not be created below 28 MB."},
        {"flattening that cannot reach the target, with its own message",
         [](RunHarness& run, RunSnapshot& snap) {
             // The option makes the run flatten instead of just compressing, so it is set together
             // with the replaced step. The step's own message is shown in place of the general
             // one.
             snap.options.flatten_output = true;
             run.steps.flatten = [](const fs::path&, const fs::path&) {
                 SizeResult r;
                 r.message = "Flattened PDF stayed above 28 MB at every profile.";
                 return r;
             };
         },
         "RFP_RAMPUR_BAGHELAN.pdf: Flattened PDF stayed above 28 MB at every profile."},
        {"a step fails",
         [](RunHarness& run, RunSnapshot&) {
             // The expected failure is this text behind the file name, with nothing added about
             // the model RFP.
             run.steps.bid.fill_annexure_x = [](const FillContext&) {
                 throw BidError("ANNEXURE-X heading not detected. Manual review required.");
             };
         },
         "RFP_RAMPUR_BAGHELAN.pdf: ANNEXURE-X heading not detected. Manual review required."},
    };
    for (const Case& c : cases) {
        RunHarness run;
        RunSnapshot snap = s;
        c.change(run, snap);
        run.go(snap);
        EXPECT_TRUE(run.result.made.empty()) << c.what;
        EXPECT_EQ(run.result.failures, std::vector<std::string>{c.failure}) << c.what;
        EXPECT_EQ(read_whole_file(earlier), "earlier bid") << c.what;
        // A single name in the list means that the failed run left no half-made file beside the
        // earlier bid.
        EXPECT_EQ(files_in(out), std::vector<std::string>{earlier.filename().string()}) << c.what;
        const FinishMessages m = finish_messages(run.result);
        // With no bid made the progress goes back to 0 and there is no done message to show.
        EXPECT_EQ(m.progress, 0);
        EXPECT_EQ(m.status, "No final PDF was generated");
        EXPECT_FALSE(m.done);
    }
    // A finished bid takes the name.
    RunHarness run;
    run.go(s);
    ASSERT_EQ(run.result.made.size(), 1u);
    EXPECT_NE(read_whole_file(earlier), "earlier bid");
    EXPECT_EQ(files_in(out), std::vector<std::string>{earlier.filename().string()});
}

// A size step that reports success on a file it broke: the run reads the
// final file back and does not count it.
TEST(GenerationRun, AFinalFileThatDoesNotReadBackIsNotReportedMade) {
    const fs::path rampur = fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf");
    // damage is what the size step does to the bid before it reports success; message is a part of
    // the failure text expected for it.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
        const char* message;
    } cases[] = {
        {"cut in half",
         [](const fs::path& p) {
             // The end of a PDF holds the trailer a reader starts from, so the first half is not a
             // complete document even though its header is intact. The expected message names the
             // final bid, whose name differs from that of the RFP.
             const std::string bytes = read_whole_file(p);
             write_file_atomically(p, bytes.substr(0, bytes.size() / 2));
         },
         "SATNA_RAMPUR_FINAL_TECHNICAL_BID.pdf"},
        {"one page lost",
         [](const fs::path& p) {
             // The file stays a readable PDF, so opening it is not enough to notice the loss: the
             // number of pages has to be compared with the number assembled. The new bytes are
             // made in memory before the file they come from is replaced.
             pdf::Document d = pdf::Document::open(p);
             pdf_delete_page(d.ctx(), d.pdf(), 0);
             write_file_atomically(p, pdf::write_to_memory(d.pdf()));
         },
         "page(s) instead of"},
    };
    for (const Case& c : cases) {
        // A folder of its own for both cases, told apart by the first letter: "cut in half" gives
        // "cut", "one page lost" gives "lost".
        const fs::path out = temp_dir(std::string("read_back_out_") + (c.what[0] == 'c' ? "cut" : "lost"));
        RunHarness run;
        // Capturing the case by reference holds because go() is called in the same pass of the
        // loop.
        run.steps.compress = [&](const fs::path& path) {
            c.damage(path);
            // Claims success with a made-up size, so the run cannot learn of the damage from this
            // result and has to look at the file.
            return SizeResult{.ok = true, .size = 1000, .stage = "lossless", .message = "Compressed."};
        };
        run.go(snapshot_of({{rampur, record("SATNA", "RAMPUR")}}, out,
                           fixture("bid/model/BASE_RFP_MODEL_2026.pdf")));
        EXPECT_TRUE(run.result.made.empty()) << c.what;
        ASSERT_EQ(run.result.failures.size(), 1u) << c.what;
        EXPECT_TRUE(has(run.result.failures[0], c.message)) << run.result.failures[0];
        // Empty means that neither the broken bid nor a temporary file stayed behind.
        EXPECT_TRUE(fs::is_empty(out)) << c.what;
    }
}

// Lays out two kinds of leftovers: a working folder for flattening with a file in it, and the
// temporary source of another bid. Neither bears the name of the bid made here, so the new run
// cannot get rid of them just by writing its own files over them.
TEST(GenerationRun, StartsByRemovingWhatAKilledRunLeftInTheFolder) {
    const fs::path out = temp_dir("killed_run_out");
    const fs::path flatten = out / ".ovn_flatten_1234abcd";
    fs::create_directories(flatten);
    write_file_atomically(flatten / "flat_250_96.pdf", std::string(1000, 'x'));
    const fs::path source = out / "SATNA_OLD_FINAL_TECHNICAL_BID.pdf.source.tmp.pdf";
    write_file_atomically(source, "half a bid");
    // Done after the writing, since adding a file to the folder renews the folder's own time. Five
    // hours back makes both look like the remains of an earlier run and not of one still at work.
    for (const fs::path& p : {flatten, source})
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(5));
    const fs::path rampur = fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf");
    RunHarness run;
    run.go(snapshot_of({{rampur, record("SATNA", "RAMPUR")}}, out, fixture("bid/model/BASE_RFP_MODEL_2026.pdf")));
    ASSERT_EQ(run.result.made.size(), 1u);
    EXPECT_EQ(files_in(out), std::vector<std::string>{"SATNA_RAMPUR_FINAL_TECHNICAL_BID.pdf"});
}

TEST(GenerationRun, AnOutputFolderThatCannotBeWrittenFailsEachBid) {
    const fs::path dir = temp_dir("unwritable_out");
    const fs::path not_a_folder = dir / "bids";
    // A plain file in the place of the folder makes creating the folder fail for any user; taking
    // away write permission would not stop root.
    write_file_atomically(not_a_folder, "a file where the folder should be");
    const fs::path rampur = fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf");
    RunHarness run;
    run.go(snapshot_of({{rampur, record("SATNA", "A")}, {rampur, record("SATNA", "B")}}, not_a_folder,
                       fixture("bid/model/BASE_RFP_MODEL_2026.pdf")));
    EXPECT_TRUE(run.result.made.empty());
    // One failure for each RFP although the cause is the same, so that no ticked RFP goes
    // unmentioned.
    ASSERT_EQ(run.result.failures.size(), 2u);
    // The file that stands in the way is neither removed nor joined by anything else.
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"bids"});
    // Said as what it is, with the path, and not as a fault of the RFP.
    for (const std::string& f : run.result.failures) {
        EXPECT_TRUE(has(f, "The output folder " + not_a_folder.string() + " cannot be created")) << f;
        EXPECT_FALSE(has(f, "RFP itself")) << f;
    }
}

// The folder fails while the bid is written (a removable disk pulled out,
// the folder made read-only): an I/O error naming the path, not an RFP
// problem, and the model RFP is not tried for it.
TEST(GenerationRun, AWriteThatFailsMidRunIsReportedAsAnIoError) {
    const fs::path dir = temp_dir("write_fails_out");
    const fs::path out = dir / "bids";
    fs::create_directories(out);
    const fs::path rampur = fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf");
    RunHarness run;
    const auto fill_x = run.steps.bid.fill_annexure_x;
    run.steps.bid.fill_annexure_x = [&](const FillContext& f) {
        fill_x(f);
        // The folder was usable when the run began and turns into a plain file in the middle of
        // the bid. With a file under its name it cannot simply be created again, so writing the
        // result has to fail.
        fs::remove_all(out);
        write_file_atomically(out, "the folder is gone");
    };
    run.go(snapshot_of({{rampur, record("SATNA", "RAMPUR")}}, out,
                       fixture("bid/model/BASE_RFP_MODEL_2026.pdf")));
    EXPECT_TRUE(run.result.made.empty());
    ASSERT_EQ(run.result.failures.size(), 1u);
    const std::string& f = run.result.failures[0];
    EXPECT_TRUE(has(f, "Could not write " + (out / "SATNA_RAMPUR_FINAL_TECHNICAL_BID.pdf").string())) << f;
    EXPECT_TRUE(has(f, "Choose another output folder.")) << f;
    EXPECT_FALSE(has(f, "RFP itself")) << f;
    // The closing text for fallbacks speaks of the Bhopal base RFP; the failure of a write must
    // not send the user looking there.
    EXPECT_FALSE(has(f, "Bhopal")) << f;
}

TEST(GenerationRun, AnAttachedReceiptReplacesTheAssignedOnes) {
    // RFPs are read in sorted order, so index 0 is Bargawan and index 1 Rampur Baghelan. A photo
    // turned into a PDF is attached to the second; the first keeps the receipt found in its
    // folder, which shows that an attachment affects its own RFP alone.
    const fs::path tender = testing::fixture_tree("bid/tender/", "attached_tender");
    const fs::path out = temp_dir("attached_out");
    ReviewState state = reviewed(tender, fs::path());
    const fs::path photo_pdf = temp_dir("attached_receipt") / "receipt.pdf";
    pdf::image_to_pdf(fixture("bid/inputs/receipt_photo.png"), photo_pdf);
    // Two paths: the PDF made from the photo, then the photo itself.
    state.rfps[1].receipt = ManualReceipt{photo_pdf, fixture("bid/inputs/receipt_photo.png")};
    // A No turns any question into a stop, so the go() check below also shows that nothing was
    // asked.
    const StartDecision start = check_run_start(state, [](const std::string&) { return false; });
    ASSERT_TRUE(start.go());
    RunHarness run;
    run.go(take_snapshot(state, start, out, fixture("bid/model/BASE_RFP_MODEL_2026.pdf")));
    ASSERT_EQ(run.result.made.size(), 2u);
    const auto first = testing::page_texts(run.result.made[0].path);
    const auto second = testing::page_texts(run.result.made[1].path);
    EXPECT_TRUE(has(first[0], "Refund/Settlement Tenderwise Reports"));  // Bargawan's own
    // Rampur's photo page carries no text but the signature; its bank receipt is gone.
    EXPECT_EQ(testing::signing_mark(second[0]), "receipt");
    EXPECT_EQ(testing::signing_mark(second[1]), "cover");
    EXPECT_TRUE(has(second[1], "RAMPUR BAGHELAN"));
    // Looks through the whole bid and not just its first page, since the replaced receipt could
    // otherwise have moved further back unnoticed.
    for (const std::string& p : second)
        EXPECT_FALSE(has(p, "Bank Response"));
}

TEST(GenerationRun, ReceiptsGivenByPositionAreNamedInTheFinish) {
    // The two receipts carry the same words, name no LSK and lie beside the RFPs, so neither text
    // nor folder can pair them. What is left is the order: receipt_1.pdf goes to Bargawan, whose
    // RFP sorts first, and receipt_2.pdf to Rampur Baghelan. A pairing made this way must be
    // listed in the closing message, so that someone checks it by hand.
    const fs::path tender = temp_dir("positional_tender");
    // Both RFPs and both receipts in one folder, the receipts saying nothing useful.
    for (const char* name : {"bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf",
                             "bid/tender/SATNA_BARGAWAN/RFP_BARGAWAN.pdf"})
        fs::copy_file(fixture(name), tender / fs::path(name).filename());
    for (const char* name : {"receipt_1.pdf", "receipt_2.pdf"})
        fixtures::save_file(tender / name, fixtures::build_pdf({fixtures::text_page(
                                               {"Payment receipt", "EMD paid online"})}));
    const fs::path out = temp_dir("positional_out");
    ReviewState state = reviewed(tender, fs::path());
    // Pairing by order raises no question at the start, or this No would stop the run; it is told
    // at the end instead.
    const StartDecision start = check_run_start(state, [](const std::string&) { return false; });
    ASSERT_TRUE(start.go());
    RunHarness run;
    run.go(take_snapshot(state, start, out, fixture("bid/model/BASE_RFP_MODEL_2026.pdf")));
    ASSERT_EQ(run.result.made.size(), 2u);
    const FinishMessages m = finish_messages(run.result);
    EXPECT_TRUE(has(*m.done, "\n\nCHECK: These payment receipt(s) were given to an LSK by their order, "
                             "not by their content - verify them before submission: "
                             "SATNA_BARGAWAN_FINAL_TECHNICAL_BID.pdf: receipt_1.pdf; "
                             "SATNA_RAMPUR_BAGHELAN_FINAL_TECHNICAL_BID.pdf: receipt_2.pdf."))
        << *m.done;
}

// ---- Start of a run ----

TEST(RunStart, RefusalsAndQuestionsInOrder) {
    // The cases change copies of one reviewed state that by itself starts without a question. A
    // case then expects a refusal, which ends the matter, or a question, which ends it when
    // answered No; where both are empty the run may start.
    const fs::path tender = testing::fixture_tree("bid/tender/", "start_tender");
    const ReviewState base = reviewed(tender, fs::path());
    const std::string payment_question =
        "WARNING: EMD / Tender Document Fees payment slip was not detected in Tender Documents.\n\n"
        "Generate a DRAFT anyway?";
    // Takes out the payment items the review found, so the state looks like that of a tender
    // folder without a receipt.
    auto without_payments = [](ReviewState& s) {
        std::erase_if(s.tender_items, [](const DocumentItem& i) { return i.type == analysis::TYPE_PAYMENT; });
    };
    struct Case {
        const char* what;
        std::function<void(ReviewState&)> change;
        std::string refusal;
        std::vector<std::string> questions;  // asked, in order; every one answered No
    } cases[] = {
        {"nothing ticked", [](ReviewState& s) { for (auto& r : s.rfps) r.ticked = false; },
         "Select at least one RFP from Tender Documents.", {}},
        {"no payment slip", without_payments, "", {payment_question}},
        {"a receipt attached to every ticked RFP asks nothing",
         [&](ReviewState& s) {
             without_payments(s);
             // Receipts attached by hand make up for the missing slip, so the question from the
             // case above falls away once the ticked RFPs have one.
             for (auto& r : s.rfps)
                 r.receipt = ManualReceipt{fixture("bid/inputs/scanned_receipt.pdf"), "photo.jpg"};
         },
         "", {}},
        {"four of one district",
         [](ReviewState& s) {
             // Fills the list up to four with copies of the first RFP, so the whole list is of
             // SATNA. One more than the limit of 3 is refused outright and not offered as a draft.
             while (s.rfps.size() < 4)
                 s.rfps.push_back(s.rfps[0]);
             for (auto& r : s.rfps) r.ticked = true;
         },
         "More than 3 LSKs selected in: SATNA", {}},
        {"no signature", [](ReviewState& s) { s.signature.sig_selected_this_session = false; },
         "Select the Signature / Seal PNG for this bidder before Generate. Saved-profile signatures "
         "are not reused.",
         {}},
        {"signature file gone", [](ReviewState& s) { s.signature.sig = "/nowhere/OVN_SIG.png"; },
         "Select the Signature / Seal PNG for this bidder before Generate. Saved-profile signatures "
         "are not reused.",
         {}},
        {"signature of the previous bidder", [](ReviewState& s) { s.signature.sig_bidder_key = "PAN:ZZZZZ9999Z"; },
         "The selected signature belongs to the previous bidder session. Please select the Signature / "
         "Seal PNG again for the current bidder.",
         {}},
        {"blank fields", [](ReviewState& s) { s.firm["email"] = ""; s.firm["place"] = " "; }, "",
         {"These fields are blank:\n- E-mail\n- Place\n\nGenerate DRAFT anyway?"}},
        {"Sehore and Raisen",
         [](ReviewState& s) {
             // Two different districts in one run are refused. The next case shows that " satna "
             // and "SATNA" are the same district, so case and outer spaces do not count in the
             // comparison.
             s.rfps[0].record.district = "Sehore";
             s.rfps[1].record.district = "Raisen";
         },
         "For multiple LSK applications, select Tender RFPs from one district at a time.", {}},
        {"one district written two ways",
         [](ReviewState& s) { s.rfps[1].record.district = " satna "; }, "", {}},
        {"Yes without names", [](ReviewState& s) { s.sla_answer = " YES "; s.sla_names = " , "; },
         "You selected Yes for an already signed SLA. Enter at least one existing awarded LSK name, "
         "separated by commas if more than one.",
         {}},
        {"four names", [](ReviewState& s) { s.sla_answer = "yes"; s.sla_names = "A, B, C, D"; },
         "Maximum 3 existing awarded LSK names can be entered.", {}},
        {"receipts that cannot be mapped",
         [](ReviewState& s) {
             // Four receipts in the tender root, for two RFPs: none matched, no fallback.
             DocumentItem r;
             r.type = analysis::TYPE_PAYMENT;
             r.source = analysis::SOURCE_TENDER;
             std::erase_if(s.tender_items, [](const DocumentItem& i) { return i.type == analysis::TYPE_PAYMENT; });
             // Two receipts for two RFPs could still be given out by order, but three cannot, so
             // both RFPs stay without one. The paths are made up and no file lies there; the
             // question below reports the same number, 3.
             for (const char* n : {"/x/1.pdf", "/x/2.pdf", "/x/3.pdf"}) {
                 r.path = n;
                 s.tender_items.push_back(r);
             }
             // With no LSK read, the RFP has to appear in the question under its file name.
             s.rfps[1].record.lsk = "";
         },
         "",
         {"Payment receipt could not be mapped to these selected LSK(s):\n- BARGAWAN\n- "
          "RFP_RAMPUR_BAGHELAN.pdf\n\n3 payment PDF(s) could not be matched safely.\n\nGenerate DRAFT anyway?"}},
    };
    for (const Case& c : cases) {
        ReviewState s = base;
        c.change(s);
        std::vector<std::string> asked;
        // Keeps the question and answers No. A refusal or a No ends the checks, so the list holds
        // what came up until then.
        const StartDecision d = check_run_start(s, [&](const std::string& q) {
            asked.push_back(q);
            return false;
        });
        EXPECT_EQ(d.refusal.value_or(""), c.refusal) << c.what;
        EXPECT_EQ(asked, c.questions) << c.what;
        EXPECT_EQ(d.go(), c.refusal.empty() && c.questions.empty()) << c.what;
        // Yes to every question goes on to the later checks.
        if (!c.questions.empty()) {
            // With Yes the same state must also pass the checks that follow the question, which
            // shows that nothing else stood in the way.
            const StartDecision yes = check_run_start(s, [](const std::string&) { return true; });
            EXPECT_TRUE(yes.go()) << c.what;
        }
    }
}

TEST(ExistingSlas, RowsFromTheFormsAnswer) {
    // The names do not count when the answer is No. With Yes they are cut at the commas, trimmed,
    // and cleared of doubled spaces inside, and blank ones are skipped; of Kotar, Maihar nagar, A
    // and B the first three are kept. Yes with nothing but a comma gives no rows, so an empty text
    // and not "Nil/None".
    EXPECT_EQ(existing_sla_text_from_values("No", "A, B", "SATNA"), "Nil/None");
    EXPECT_EQ(existing_sla_text_from_values(" yes ", " , ", "SATNA"), "");
    EXPECT_EQ(existing_sla_text_from_values("YES", " Kotar ,, Maihar  nagar, A, B", " SATNA "),
              "SATNA | Kotar\nSATNA | Maihar nagar\nSATNA | A");
}

// ---- Readiness ----

std::vector<std::string> texts(const std::vector<ReadinessLine>& lines) {
    // Style and text are joined into one string, so a line with the right words in the wrong style
    // fails the comparison as well.
    std::vector<std::string> out;
    for (const ReadinessLine& l : lines)
        out.push_back(l.style + " " + l.text);
    return out;
}

// Compares the whole list, so a line that is added, dropped, reworded or moved has to be changed
// here too. The numbers follow from the sample folders and the changes below: two RFPs, one
// attached receipt, and a net worth of 25,00,000 (2.5 million rupees) against the 20,00,000 asked
// for two LSKs.
TEST(Readiness, AllLinesOfAReviewedRun) {
    const fs::path tender = testing::fixture_tree("bid/tender/", "ready_tender");
    const fs::path bidder = testing::fixture_tree("bid/bidder/", "ready_bidder");
    ReviewState s = reviewed(tender, bidder);
    // Brings the last line of the list, about the saved profile. The test below leaves this key
    // unset and does not get that line.
    s.active_profile_key = "PAN:ABCPS1234K";
    // The receipt line counts the rows that have an attachment; no file is made at these paths.
    s.rfps[1].receipt = ManualReceipt{"/tmp/r.pdf", "/tmp/r.jpg"};
    EXPECT_EQ(
        texts(readiness_lines(s)),
        (std::vector<std::string>{
            "head Checks",
            "ok OK: Exact text bounding-box engine (MuPDF) is active.",
            "ok OK: Signature/seal uses the explicitly selected PNG in the earlier image-box style for "
            "maximum original clarity.",
            "ok OK: Bidder Documents are isolated from Bidder Profile; document auto-fill is OFF.",
            "ok INFO: Annexure VIII/X letterhead is disabled by user.",
            "ok OK: Annexure-I final page will use 3 signatures (3 is default).",
            "ok OK: 2 RFP(s) detected from Tender Documents.",
            "rfpdetail APPLYING LSK DETAILS - 2 TICKED",
            "rfpdetail 1. SATNA | BARGAWAN | Ref: 1250970/BARGAWAN/2026 | Date: 12.03.2026 | Category: B",
            "rfpdetail 2. SATNA | RAMPUR BAGHELAN | Ref: 1250969/RAMPUR/2026 | Date: 12.03.2026 | Category: A",
            "ok OK: 5 published page(s) after Annexure-X detected inside combined Tender PDF(s); these "
            "will be appended and signed.",
            "ok OK: Final order is Payment receipt(s); RFP cover; Annexure I-X; NIT; Corrigendum/Addendum; "
            "other tender documents; bidder supporting documents.",
            "ok OK: Smart Blank Fill is active: genuine prefilled RFP values are preserved; only "
            "blank/place-holder fields are filled.",
            "ok OK: Annexure-VII Draft SLA remains unfilled/unchanged; only the selected signature/seal "
            "is added.",
            "ok OK: Imported bidder/supporting PDF pages use isolated graphics state so the selected "
            "signature stays full-size and visible.",
            "ok INFO: Image flattening is OFF: selectable PDF content will be preserved and compressed "
            "below 28 MB where possible.",
            "ok OK: Tender/EMD payment slip detected in Tender Documents.",
            "ok OK: EMD/Tender Fees receipt manually attached for 1 LSK row(s) - used as the first "
            "page(s) of that LSK's final PDF.",
            "ok OK: Proprietorship profile has all core fields needed for Annexure filling.",
            "ok OK: Manually selected signature / seal PNG loaded.",
            "ok OK: Entity registrations will be printed in Annexure-II; manual certificate No./Date has "
            "first priority when entered.",
            "ok OK: CA/Net Worth supporting PDF detected; original RFP Annexure-III stays unfilled with "
            "attachment note.",
            "ok OK: UDIN text detected in CA/Net Worth document (not stored in bidder profile).",
            "ok OK: SATNA: Net Worth 25,00,000.00 meets Rs. 20,00,000.00 threshold for 2 LSK(s).",
            "ok OK: Bidder data is linked to a locally saved profile for next time.",
        }));
}

TEST(Readiness, WhatIsMissing) {
    // One state is built up in steps, so each block starts from what the one before left behind:
    // first an empty form, then four RFPs with gaps and none ticked, then ticked ones against the
    // net worth limits. A change to an early step can shift the results further down.
    ReviewState s;
    s.firm = profiles::empty_bidder_record();
    // The constitution decides which fields and papers are asked for: an Individual gets Aadhaar
    // among the missing fields and is told that entity registration is not required.
    s.firm["constitution"] = "Individual";
    EXPECT_EQ(texts(readiness_lines(s)),
              (std::vector<std::string>{
                  "head Checks",
                  "ok OK: Exact text bounding-box engine (MuPDF) is active.",
                  "ok OK: Signature/seal uses the explicitly selected PNG in the earlier image-box style "
                  "for maximum original clarity.",
                  "ok OK: Bidder Documents are isolated from Bidder Profile; document auto-fill is OFF.",
                  "bad ERROR: No Tender Documents selected.",
                  "bad WARNING: No Bidder Documents or saved bidder profile loaded.",
                  // By the form's labels, an Individual's own for the name and address.
                  "bad ERROR: Missing manual profile fields: Bidder Name, PAN, E-mail, Mobile, "
                  "Complete Residential / Correspondence Address, Net Worth, Place, Aadhaar",
                  "bad ERROR: Select Signature / Seal PNG for this bidder/session.",
                  "ok OK: Individual bidder - GST/MSME/Gumasta/entity registration not required by "
                  "software.",
              }));

    // Four detected, none ticked; covers not read; a reference that needs checking.
    s.firm = sample_bidder();
    // The sample bidder is a proprietorship and not an Individual, so registrations matter again;
    // blanking them brings the warning looked for below.
    s.firm["entity_regs"] = "";
    s.tender_file_count = 4;
    DocumentItem nit;
    nit.type = analysis::TYPE_NIT;
    nit.path = "/t/nit.pdf";
    s.tender_items = {nit};
    DocumentItem gst;
    gst.type = analysis::TYPE_GST;
    s.bidder_items = {gst};
    s.bidder_file_count = 1;
    // Two of the four have a flaw: number 0 has no LSK and is marked as a template, number 2 has a
    // reference marked for review. Numbers 1 and 3 must not bring a warning between the expected
    // ones. No category is set, so the detail line ends after the date.
    for (int i = 0; i < 4; ++i) {
        ReviewedRfp r;
        r.record.path = "/t/rfp" + std::to_string(i) + ".pdf";
        r.record.district = "SEHORE";
        r.record.lsk = i == 0 ? "" : "ICHHAWAR";
        r.record.ref_no = i == 2 ? "\xC4\xA4/12" : "12/2026";
        r.record.rfp_date = "01.02.2026";
        r.record.is_template = i == 0;
        r.record.ref_needs_review = i == 2;
        s.rfps.push_back(r);
    }
    s.options.flatten_output = true;
    s.options.annexure_letterhead = true;
    s.options.annex1_final_signs = 2;
    signatures::select_signature(s.signature, fixture("bid/inputs/signature.png"), "");
    const auto lines = texts(readiness_lines(s));
    const std::vector<std::string> expected_part = {
        "ok OK: Annexure VIII/X letterhead is enabled.",
        "ok OK: Annexure-I final page will use 2 signatures (3 is default).",
        "ok OK: 4 RFP(s) detected from Tender Documents.",
        "bad WARNING: rfp0.pdf: RFP Ref No./District/LSK/Date could not be read from the cover page "
        "(often the actual RFP covering page is missing from the combined PDF - only Ref No./Date/Annexure "
        "I-X should be present). Use Edit Selected RFP Details to enter them manually, then tick Apply.",
        "bad WARNING: rfp2.pdf: Ref. No. \"\xC4\xA4/12\" contains characters this PDF could not map. Verify "
        "against the cover page and correct it manually if needed.",
        "rfpdetail DETECTED LSK DETAILS - TICK 1, 2 OR 3 TO APPLY",
        "rfpdetail 1. SEHORE |  | Ref: 12/2026 | Date: 01.02.2026",
    };
    // std::search wants these lines next to one another and in this order, wherever the block
    // begins, and returns the end when there is no such run. The lines after it are looked for one
    // by one, with their place left open.
    auto at = std::search(lines.begin(), lines.end(), expected_part.begin(), expected_part.end());
    EXPECT_NE(at, lines.end());
    for (const char* line :
         {"bad WARNING: rfp0.pdf: trusted value not detected for LSK/Location. Blank fields will not be guessed.",
          "ok OK: 1 separate NIT/Corrigendum/Addendum PDF(s) will be appended and signed.",
          "ok OK: Final image flattening is selected: every page will be rebuilt as an image-only PDF "
          "below 28 MB.",
          "bad WARNING: EMD / Tender Document Fees payment slip is missing from Tender Documents. Verify "
          "payment before final submission.",
          "bad WARNING: Entity registration list is blank. Annexure-II needs registration numbers + issue "
          "dates.",
          "bad WARNING: CA Net Worth / Annexure-III supporting PDF not detected in Bidder Documents."})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;

    // Net worth thresholds: exactly ten lakh meets one LSK and not two; four in one district.
    s.rfps.resize(1);
    // The one RFP left is number 0, which still has no LSK. Its district is set, and the net worth
    // check groups by district.
    s.rfps[0].ticked = true;
    s.firm["net_worth"] = profiles::money_json(profiles::Money::from_rupees(1'000'000));
    // Builds the lines anew from the state at each call, so it sees the changes made in between. n
    // must not be larger than the number of lines. The net worth lines stand at the end here
    // because no saved profile is active.
    auto last_lines = [&](std::size_t n) {
        const auto l = texts(readiness_lines(s));
        return std::vector<std::string>(l.end() - static_cast<long>(n), l.end());
    };
    // Being equal to the threshold is enough: 10,00,000 is one million rupees, the very amount set
    // above.
    EXPECT_EQ(last_lines(1), std::vector<std::string>{
                                 "ok OK: SEHORE: Net Worth 10,00,000.00 meets Rs. 10,00,000.00 threshold "
                                 "for 1 LSK(s)."});
    // Four ticked copies give two lines for the district: more than the maximum of 3, and a net
    // worth below 20,00,000. That is the same threshold as for two LSKs, so it does not grow to
    // 40,00,000 for four.
    s.rfps.resize(4, s.rfps[0]);
    EXPECT_EQ(last_lines(2),
              (std::vector<std::string>{"bad ERROR: 4 LSKs selected in SEHORE; maximum 3.",
                                        "bad WARNING: SEHORE: Net Worth appears below Rs. 20,00,000.00 "
                                        "threshold for 4 LSK(s)."}));

    // RFPs whose district was not read count one by one, named by their files.
    for (std::size_t i = 0; i < s.rfps.size(); ++i) {
        // Four are still ticked, but three now have no district. Each of these stands for itself,
        // so no group passes the maximum and each is measured against the 10,00,000 for one LSK.
        // Put together under the blank name, they would count as three LSKs of one district and
        // miss the higher threshold.
        s.rfps[i].record.path = "/t/rfp" + std::to_string(i) + ".pdf";
        s.rfps[i].record.district = i == 0 ? "SEHORE" : "";
    }
    EXPECT_EQ(last_lines(4),
              (std::vector<std::string>{
                  "ok OK: SEHORE: Net Worth 10,00,000.00 meets Rs. 10,00,000.00 threshold for 1 LSK(s).",
                  "ok OK: rfp1.pdf (district not detected): Net Worth 10,00,000.00 meets Rs. 10,00,000.00 "
                  "threshold for 1 LSK(s).",
                  "ok OK: rfp2.pdf (district not detected): Net Worth 10,00,000.00 meets Rs. 10,00,000.00 "
                  "threshold for 1 LSK(s).",
                  "ok OK: rfp3.pdf (district not detected): Net Worth 10,00,000.00 meets Rs. 10,00,000.00 "
                  "threshold for 1 LSK(s)."}));
}

}  // namespace
}  // namespace ovn::assembly
