// Finished bids checked as a committee would: bids made from the sample
// tender and bidder folders with the real fills, and copies of them with one
// fault planted each.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "app/assembly/bid_check.h"
#include "app/assembly/generation_run.h"
#include "app/assembly/review_inputs.h"
#include "app/common/regex.h"
#include "app/pdf/document.h"
#include "app/pdf/save.h"
#include "app/profiles/bidder_text.h"
#include "app/profiles/profile_store.h"
#include "assembly_fixtures.h"
#include "bid_fixtures.h"
#include "fixture_doc.h"
#include "page_layout.h"

namespace ovn::assembly {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::temp_dir;

// Both sample bids of the demo folders, made once with the real steps.
struct SampleBids {
    // A path stays empty when the run made no bid for that place, so tests assert that it is not
    // empty before they open it.
    fs::path rampur, bargawan;
};

// Runs the whole path from folders to finished files: the firm record, then the tender and bidder
// reviews, the options, the caller's change, the signature, the start check and the run itself.
// The name prefixes each temporary folder, so each caller passes its own to keep its files apart
// from those of other tests.
RunResult make_bids(const std::string& name, const std::function<void(ReviewState&)>& change = {},
                    const std::string& bidder = "demo/bidder/") {
    ReviewState s;
    s.firm = profiles::bidder_record_from_text(profiles::parse_bidder_text_blob(fixtures::bidder_note()));
    const auto quiet = [](int, const std::string&) {};
    review_tender(s, {testing::fixture_tree("demo/tender/", name + "_tender")}, quiet);
    review_bidder(s, {testing::fixture_tree(bidder, name + "_bidder")}, quiet);
    s.options.annexure_letterhead = true;
    // The change comes after both reviews, so it can alter what they filled in, such as the firm's
    // e-mail or the ticked RFPs. It comes before the signature is selected, because the profile
    // key is computed from the firm as it stands then.
    if (change)
        change(s);
    signatures::select_signature(s.signature, fixture("demo/inputs/signature.png"),
                                 profiles::profile_key(s.firm));
    // The callback answers yes to whatever the start check asks, so only an outright refusal can
    // stop the run.
    const StartDecision start = check_run_start(s, [](const std::string&) { return true; });
    // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, and this function
    // has to return a RunResult. A refusal is recorded as a failure and the run still goes on.
    EXPECT_TRUE(start.go()) << start.refusal.value_or("");
    return run_generation(take_snapshot(s, start, temp_dir(name + "_out"),
                                        fixture("bid/model/BASE_RFP_MODEL_2026.pdf")),
                          default_run_steps(), quiet);
}

// The function-local static makes the bids on first use and hands the same two files to later
// callers in the process. Tests must therefore treat the files as read-only and plant faults in
// copies.
const SampleBids& sample_bids() {
    static const SampleBids bids = [] {
        const RunResult r = make_bids("check_sample");
        SampleBids b;
        // Any lsk other than BARGAWAN lands in rampur, which fits the sample tenders because they
        // give exactly two bids.
        for (const MadeBid& m : r.made)
            (m.lsk == "BARGAWAN" ? b.bargawan : b.rampur) = m.path;
        return b;
    }();
    return bids;
}

bool has(const std::string& text, const std::string& needle) {
    return text.find(needle) != std::string::npos;
}

// Each finding ends with a newline, so a needle that ends in "\n" also proves that the finding
// stops there.
std::string all_findings(const BidCheck& c) {
    std::string s;
    for (const std::string& f : c.findings)
        s += f + "\n";
    return s;
}

TEST(BidCheck, BidsOfTheSampleFoldersPass) {
    const SampleBids& b = sample_bids();
    ASSERT_FALSE(b.rampur.empty());
    ASSERT_FALSE(b.bargawan.empty());
    for (const fs::path& p : {b.rampur, b.bargawan}) {
        const BidCheck c = check_bid(p);
        EXPECT_TRUE(c.passed()) << check_report(c);
        // The file size is unsigned and the check's size is signed; the cast keeps the comparison
        // between like types.
        EXPECT_EQ(c.size, static_cast<long long>(fs::file_size(p)));
        // This counts entries of the page map, not pages. The assertion also guards the indexed
        // reads below.
        ASSERT_GE(c.page_map.size(), 14u);
        // An entry holds first page, last page and part, with pages counted from 1: the receipt is
        // page 1 alone and the cover page 2 alone.
        EXPECT_EQ(c.page_map.front(), (PageMapEntry{1, 1, "payment receipt"}));
        EXPECT_EQ(c.page_map[1], (PageMapEntry{2, 2, "RFP cover"}));
        EXPECT_EQ(c.page_map[2].part, "Annexure I");
        // The map must run to the very end: the last entry closes on the last page, so no trailing
        // page is left out.
        EXPECT_EQ(c.page_map.back().last, c.page_count);
        EXPECT_EQ(c.page_map.back().part, "supporting: scanned page");
    }
    // Rampur's combined tender: its NIT and corrigenda follow Annexure X,
    // then the supporting documents in their order.
    const BidCheck c = check_bid(b.rampur);
    std::vector<std::string> parts;
    for (const PageMapEntry& e : c.page_map)
        parts.push_back(e.part);
    const std::vector<std::string> expected = {
        "payment receipt", "RFP cover", "Annexure I", "Annexure II", "Annexure III", "Annexure IV",
        "Annexure V", "Annexure VI", "Annexure VII", "Annexure VIII", "Annexure IX", "Annexure X",
        "NIT"};
    ASSERT_GE(parts.size(), expected.size());
    // Only the first 13 parts are compared here, since what follows the NIT is checked from the
    // other end. The size assertion above keeps the end iterator in range.
    EXPECT_EQ(std::vector<std::string>(parts.begin(), parts.begin() + static_cast<long>(expected.size())), expected);
    const std::vector<std::string> supporting = {"supporting: NETWORTH", "supporting: GST", "supporting: MSME",
                                                 "supporting: PAN", "supporting: AADHAAR",
                                                 "supporting: scanned page"};
    // Counting back six from the end is in range because at least 13 parts were asserted. Parts
    // between the NIT and these six are left unchecked.
    EXPECT_EQ(std::vector<std::string>(parts.end() - static_cast<long>(supporting.size()), parts.end()), supporting);
}

// ---- Planting faults ----

struct Edit {
    // Each Edit opens its own copy of the document in memory. Changes reach the disk only through
    // save, so the shared sample bid stays as it was as long as the target is another path.
    pdf::Document doc;
    explicit Edit(const fs::path& from) : doc(pdf::Document::open(from)) {}
    fz_context* ctx() const { return doc.ctx(); }
    pdf_document* pdf() const { return doc.pdf(); }
    void save(const fs::path& to) const { pdf::save_pdf(ctx(), pdf(), to, {}); }
};

// Takes the signature's drawing out of every overlay of the page.
void unsign_page(Edit& e, int page) {
    static const Regex DRAW("/OVNIMG[0-9]+ Do", Regex::CaseSensitive);
    pdf_obj* contents = pdf::call(e.ctx(), [&](fz_context* c) {
        return pdf_dict_get(c, pdf_lookup_page_obj(c, e.pdf(), page), PDF_NAME(Contents));
    });
    const int n = pdf::call(e.ctx(), [&](fz_context* c) { return pdf_array_len(c, contents); });
    for (int i = 0; i < n; ++i) {
        pdf_obj* stream = pdf::call(e.ctx(), [&](fz_context* c) { return pdf_array_get(c, contents, i); });
        const pdf::BufferPtr raw = pdf::own<pdf::BufferPtr>(
            e.ctx(), pdf::call(e.ctx(), [&](fz_context* c) { return pdf_load_stream(c, stream); }));
        // Only the operator that paints the image is cut. The image object stays in the page's
        // resources, so the check must notice that it is no longer drawn, not that it is gone.
        const std::string text = DRAW.replace(pdf::buffer_to_string(e.ctx(), raw.get()), "");
        const pdf::BufferPtr clean = pdf::buffer_from_bytes(e.ctx(), text);
        // pdf_load_stream returned decoded bytes, so the last argument, 0, tells MuPDF that the
        // new content is not compressed.
        pdf::call(e.ctx(), [&](fz_context* c) { pdf_update_stream(c, e.pdf(), stream, clean.get(), 0); });
    }
}

// A stream of pseudo-random bytes that does not compress, kept by the catalog.
void pad(Edit& e, std::size_t bytes) {
    std::string noise(bytes, '\0');
    // A fixed non-zero seed gives the same bytes on every run. Zero would not do: the shifts and
    // XORs below would keep it at zero for ever.
    std::uint32_t x = 2463534242u;
    for (char& ch : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        ch = static_cast<char>(x & 0xFF);
    }
    const pdf::BufferPtr buf = pdf::buffer_from_bytes(e.ctx(), noise);
    pdf::call(e.ctx(), [&](fz_context* c) {
        pdf_obj* ref = pdf_add_stream(c, e.pdf(), buf.get(), nullptr, 0);
        // The catalog entry makes the stream reachable, so a save that collects unused objects has
        // no ground to drop it. The _drop form takes over the reference returned by
        // pdf_add_stream, so nothing is released here.
        pdf_dict_puts_drop(c, pdf_dict_get(c, pdf_trailer(c, e.pdf()), PDF_NAME(Root)), "OVNPad", ref);
    });
}

// Writes through MuPDF directly, since the encryption is set in its own write options. A
// permissions value of -1 has every bit set, so encryption is the only thing that differs and no
// right is withheld.
void save_encrypted(const Edit& e, const fs::path& to) {
    pdf_write_options opts = pdf_default_write_options;
    opts.do_encrypt = PDF_ENCRYPT_AES_128;
    std::strcpy(opts.opwd_utf8, "owner");
    opts.permissions = -1;
    const std::string name = to.string();
    pdf::call(e.ctx(), [&](fz_context* c) { pdf_save_document(c, e.pdf(), name.c_str(), &opts); });
}

// Gives the first page, counted from 1, of the first entry with exactly this part name, or -1 when
// there is none. Callers assert a result above 0 before using it as a page.
int page_of(const BidCheck& c, const std::string& part) {
    for (const PageMapEntry& e : c.page_map)
        if (e.part == part)
            return e.first;
    return -1;
}

TEST(BidCheck, FindsEachPlantedFault) {
    const fs::path good = sample_bids().rampur;
    ASSERT_FALSE(good.empty());
    const BidCheck before = check_bid(good);
    const int nit = page_of(before, "NIT");
    const int annexure_v = page_of(before, "Annexure V");
    ASSERT_GT(nit, 0);
    ASSERT_GT(annexure_v, 0);
    const fs::path dir = temp_dir("check_broken");

    // A blank value on Annexure II: a bid made for a bidder without e-mail.
    const RunResult no_mail = make_bids("check_no_mail", [](ReviewState& s) { s.firm["email"] = ""; });
    ASSERT_FALSE(no_mail.made.empty()) << (no_mail.failures.empty() ? "" : no_mail.failures.front());

    // make builds the broken file only when the loop reaches its case, and returns its path.
    // finding is a fragment, so the wording around it, such as a page number, may vary.
    struct Case {
        std::string name;
        std::function<fs::path()> make;
        std::string finding;
    };
    const std::vector<Case> cases = {
        {"an unsigned page",
         [&] {
             Edit e(good);
             // nit counts from 1 and the page index from 0: a NIT on page 15 would be index 14.
             // The expected finding below uses nit unchanged.
             unsign_page(e, nit - 1);
             e.save(dir / "unsigned.pdf");
             return dir / "unsigned.pdf";
         },
         "page " + std::to_string(nit) + " (NIT): no signature."},
        {"a page missing from the order",
         [&] {
             Edit e(good);
             pdf::call(e.ctx(), [&](fz_context* c) { pdf_delete_page(c, e.pdf(), annexure_v - 1); });
             e.save(dir / "missing.pdf");
             return dir / "missing.pdf";
         },
         "Annexure V was not found after Annexure IV: a page is missing from the bid."},
        {"the cover missing",
         [&] {
             Edit e(good);
             // Index 1 is the second page, the cover. The receipt then sits directly before
             // Annexure I, which is what the finding says of page 1.
             pdf::call(e.ctx(), [&](fz_context* c) { pdf_delete_page(c, e.pdf(), 1); });
             e.save(dir / "no_cover.pdf");
             return dir / "no_cover.pdf";
         },
         "The RFP cover is missing: page 1, before Annexure I, is a payment receipt."},
        {"no receipt",
         [&] {
             Edit e(good);
             pdf::call(e.ctx(), [&](fz_context* c) { pdf_delete_page(c, e.pdf(), 0); });
             e.save(dir / "no_receipt.pdf");
             return dir / "no_receipt.pdf";
         },
         "No payment receipt comes before the RFP cover."},
        {"an over-size file",
         [&] {
             Edit e(good);
             // The padding alone is 100,000 bytes above the limit of 27,800,000, so the result
             // does not depend on the size of the bid itself.
             pad(e, 27'900'000);
             e.save(dir / "oversize.pdf");
             return dir / "oversize.pdf";
         },
         "over the limit of 27800000 bytes (28 MB)."},
        {"a blank value on II",
         [&] { return no_mail.made.front().path; },
         "(Annexure II): no value after \"E-mail Address\"."},
        {"a DRAFT name",
         [&] {
             // The content is a plain copy of the good bid, so the finding can come only from the
             // file name.
             const fs::path p = dir / "SATNA_RAMPUR_BAGHELAN_DRAFT_TECHNICAL_BID.pdf";
             fs::copy_file(good, p);
             return p;
         },
         "The file is named a DRAFT (SATNA_RAMPUR_BAGHELAN_DRAFT_TECHNICAL_BID.pdf)"},
        {"an encrypted file",
         [&] {
             save_encrypted(Edit(good), dir / "encrypted.pdf");
             return dir / "encrypted.pdf";
         },
         "The file is encrypted"},
        {"a file that is no PDF",
         [&] {
             testing::write_bytes(dir / "broken.pdf", "%PDF-1.7\nnothing else");
             return dir / "broken.pdf";
         },
         "The file does not open as a PDF"},
    };
    for (const Case& c : cases) {
        const BidCheck check = check_bid(c.make());
        EXPECT_FALSE(check.passed()) << c.name;
        EXPECT_TRUE(has(all_findings(check), c.finding)) << c.name << "\n" << check_report(check);
        // The other faults must give exactly one finding, which shows that a single fault does not
        // set off further complaints. The two cases named here are only required to contain their
        // finding.
        if (c.name != "a file that is no PDF" && c.name != "a blank value on II") {
            EXPECT_EQ(check.findings.size(), 1u) << c.name << "\n" << check_report(check);
        }
    }
}

TEST(BidCheck, ReportAndJson) {
    const BidCheck c = check_bid(sample_bids().bargawan);
    const std::string report = check_report(c);
    EXPECT_TRUE(report.starts_with("SATNA_BARGAWAN_FINAL_TECHNICAL_BID.pdf: PASS (" +
                                   std::to_string(c.page_count) + " page(s), "))
        << report;
    // The leading newline and spaces tie the match to a whole line, so an entry for page 12 could
    // not satisfy it.
    EXPECT_TRUE(has(report, "\n    2: RFP cover\n")) << report;
    const auto j = to_json(c);
    EXPECT_EQ(j["passed"], true);
    EXPECT_EQ(j["pages"], c.page_count);
    // The JSON array counts from 0, so index 1 is the entry the report prints for page 2.
    EXPECT_EQ(j["page_map"][1]["part"], "RFP cover");
    EXPECT_TRUE(j["findings"].empty());
}

TEST(BidCheck, TheFormsAreReadAgainstTheCertificatesInTheBid) {
    // Another firm's PAN card, CA certificate figure and letterhead, bound
    // into the bid by mistake.
    const RunResult r = make_bids("check_mixup", {}, "mixup/bidder/");
    ASSERT_FALSE(r.made.empty()) << (r.failures.empty() ? "" : r.failures.front());
    for (const MadeBid& b : r.made) {
        const BidCheck c = check_bid(b.path);
        const std::string f = all_findings(c);
        // This needle and the next are two halves of one finding, split around the page number of
        // the certificate. The PAN finding below is split in the same way.
        EXPECT_TRUE(has(f, "Annexure I states a net worth of Rs. 25,00,000.00, the CA certificate on page ")) << f;
        EXPECT_TRUE(has(f, " states Rs. 8,45,300.00.\n")) << f;
        EXPECT_TRUE(has(f, "Annexure II gives PAN ABCPS1234K, the PAN card on page ")) << f;
        EXPECT_TRUE(has(f, " shows AAKFV5521M.\n")) << f;
        EXPECT_TRUE(has(f, "(Annexure VIII): the letterhead reads \"VERMA TRADERS\", not the bidder of "
                           "Annexure II (\"Sharma Seva Services\").")) << f;
        EXPECT_TRUE(has(f, "(Annexure X): the letterhead reads \"VERMA TRADERS\"")) << f;
        // One finding for the net worth, one for the PAN and one for each letterhead, on Annexures
        // VIII and X, make four.
        EXPECT_EQ(c.findings.size(), 4u) << f;
    }
}

TEST(BidCheck, UnwrittenCharactersAreFound) {
    const fs::path dir = temp_dir("check_unwritten");
    // The flag says whether the text must be reported. Runs of question marks and U+FFFD, written
    // here as its UTF-8 bytes EF BF BD, count as lost characters; the single mark that ends a real
    // question does not.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Name of Bidder: ????? ?????", true},
        {"Address: \xEF\xBF\xBD\xEF\xBF\xBD Road", true},
        {"Is the bidder registered? Yes.", false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const fs::path p = dir / ("page" + std::to_string(i) + ".pdf");
        fixtures::save_file(p, fixtures::build_pdf({fixtures::text_page({cases[i].first})}));
        const std::string f = all_findings(check_bid(p));
        // Only this phrase is compared, in both directions, because a one-page file is no complete
        // bid and may well draw other findings.
        EXPECT_EQ(has(f, "stands where text should be"), cases[i].second) << cases[i].first << "\n" << f;
    }
}

// ---- In the generation run ----

TEST(BidCheckInTheRun, EachBidIsCheckedAndTheFinishSaysSo) {
    const RunResult r = make_bids("check_run");
    ASSERT_EQ(r.made.size(), 2u);
    for (const MadeBid& b : r.made) {
        ASSERT_TRUE(b.check.has_value());
        EXPECT_TRUE(b.check->passed()) << check_report(*b.check);
        EXPECT_EQ(b.check->file, b.path);
    }
    const FinishMessages m = finish_messages(r);
    // Both messages are optional; this stops the test before either is dereferenced.
    ASSERT_TRUE(m.done && m.check_report);
    EXPECT_TRUE(has(*m.done, "\n\nBid check: every file passes (size, opening, page order, "
                             "signatures, values)."));
    EXPECT_TRUE(has(*m.check_report, "SATNA_BARGAWAN_FINAL_TECHNICAL_BID.pdf: PASS (")) << *m.check_report;
    EXPECT_TRUE(has(*m.check_report, "SATNA_RAMPUR_BAGHELAN_FINAL_TECHNICAL_BID.pdf: PASS ("));

    // Without a check step nothing is said.
    RunResult unchecked = r;
    // Clears the checks in a copy of the result, so the same bids are reported as if no check had
    // run.
    for (MadeBid& b : unchecked.made)
        b.check.reset();
    const FinishMessages quiet = finish_messages(unchecked);
    EXPECT_FALSE(quiet.check_report);
    EXPECT_FALSE(has(*quiet.done, "Bid check"));
}

TEST(BidCheckInTheRun, AFlattenedBidIsReadFromThePagesItWasMadeOf) {
    const RunResult r = make_bids("check_flat", [](ReviewState& s) {
        s.options.flatten_output = true;
        // Runs after the tender review has filled the RFP list. Leaving only Bargawan ticked is
        // why exactly one bid is expected below.
        for (ReviewedRfp& rfp : s.rfps)
            rfp.ticked = rfp.record.lsk == "BARGAWAN";
    });
    ASSERT_EQ(r.made.size(), 1u);
    const BidCheck& c = *r.made.front().check;
    EXPECT_TRUE(c.passed()) << check_report(c);
    EXPECT_TRUE(c.notes.empty()) << check_report(c);
    // Although the parts are read from the pages before flattening, the size is still that of the
    // finished file on disk.
    EXPECT_EQ(c.size, static_cast<long long>(fs::file_size(r.made.front().path)));
    ASSERT_GE(c.page_map.size(), 2u);
    EXPECT_EQ(c.page_map[1].part, "RFP cover");
    // The file alone holds only page pictures: that is said, not passed over.
    const BidCheck alone = check_bid(r.made.front().path);
    // Pages can still be counted in the flattened file, so the count must agree even though the
    // parts cannot be read from it.
    EXPECT_EQ(alone.page_count, c.page_count);
    ASSERT_EQ(alone.notes.size(), 1u);
    EXPECT_TRUE(has(alone.notes[0], "flattened to images")) << alone.notes[0];
}

TEST(BidCheckInTheRun, FaultsAreListedInTheFinish) {
    const RunResult r = make_bids("check_run_faults", [](ReviewState& s) { s.firm["email"] = ""; });
    ASSERT_FALSE(r.made.empty());
    const FinishMessages m = finish_messages(r);
    ASSERT_TRUE(m.done);
    EXPECT_TRUE(has(*m.done, "\n\nCHECK: The bid check found faults a tender committee would find - "
                             "read the Check report before uploading:\n- "))
        << *m.done;
    // The missing e-mail comes from the firm record shared by all bids, so each file made must be
    // listed by name.
    for (const MadeBid& b : r.made)
        EXPECT_TRUE(has(*m.done, "- " + b.path.filename().string() + ": ")) << b.path;
    EXPECT_TRUE(has(*m.check_report, "FINDING: ") && has(*m.check_report, "E-mail Address"));
}

// orvane-cli as a process: its exit status and its standard output.
std::pair<int, std::string> cli(const std::string& command, const std::vector<std::string>& args) {
    std::string cmd = std::string(OVN_CLI) + " " + command;
    for (const std::string& a : args)
        cmd += " '" + a + "'";
    cmd += " 2>/dev/null";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return {-1, out};
    std::array<char, 4096> buf{};
    // Reads to the end before pclose, since a child with much to print would otherwise block on a
    // full pipe. fread may return a short block, so only n bytes are appended.
    for (std::size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;)
        out.append(buf.data(), n);
    const int raw = pclose(p);
    // The raw value is a wait status, not the exit code, and WEXITSTATUS has meaning only after a
    // normal exit. A process ended by a signal gives -1, the same as a failed popen.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out};
}

std::pair<int, std::string> cli_check(const std::vector<std::string>& args) {
    return cli("check", args);
}

TEST(CliCheck, GenerateGivesEachFilesCheckInItsJson) {
    const auto [status, out] =
        cli("generate", {testing::fixture_tree("demo/tender/", "cli_check_tender").string(),
                         testing::fixture_tree("demo/bidder/", "cli_check_bidder").string(),
                         "--profile-file", fixture("demo/inputs/bidder_note.txt").string(),
                         "--signature", fixture("demo/inputs/signature.png").string(), "--data-dir",
                         temp_dir("cli_check_data").string(), "-o", temp_dir("cli_check_out").string(),
                         "--json"});
    EXPECT_EQ(status, 0);
    const auto j = nlohmann::json::parse(out);
    ASSERT_EQ(j["files"].size(), 2u);
    for (const auto& f : j["files"]) {
        EXPECT_EQ(f["check"]["passed"], true) << f.dump(2);
        EXPECT_EQ(f["check"]["file"], f["path"]);
    }
}

TEST(CliCheck, ExitsWithTheVerdict) {
    const fs::path good = sample_bids().rampur;
    const fs::path draft = temp_dir("cli_check") / "X_DRAFT_TECHNICAL_BID.pdf";
    fs::copy_file(good, draft);
    const auto [ok_status, ok_out] = cli_check({good.string()});
    EXPECT_EQ(ok_status, 0);
    EXPECT_TRUE(has(ok_out, ": PASS (")) << ok_out;
    // One failing file among several is enough for status 1, and the results keep the order of the
    // arguments.
    const auto [bad_status, bad_out] = cli_check({good.string(), draft.string(), "--json"});
    EXPECT_EQ(bad_status, 1);
    const auto j = nlohmann::json::parse(bad_out);
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["passed"], true);
    EXPECT_EQ(j[1]["passed"], false);
    EXPECT_EQ(j[1]["findings"].size(), 1u);
    // Status 2 marks a wrong call, here no files or an unknown option, and so stays distinct from
    // 1, the verdict on a failing bid.
    EXPECT_EQ(cli_check({}).first, 2);
    EXPECT_EQ(cli_check({"--frobnicate", good.string()}).first, 2);
}

}  // namespace
}  // namespace ovn::assembly
