// orvane-cli generate as a process: usage errors, refusals, the JSON result.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/pdf/document.h"
#include "assembly_fixtures.h"
#include "fixture_doc.h"

namespace ovn::assembly {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::fixture_tree;
using testing::temp_dir;

// Status stays -1 when the process could not be started or did not end by exiting, so it can never
// match an expected 0, 1 or 2.
struct Outcome {
    int status = -1;
    std::string out;
};

// Quotes one argument for the shell that popen starts. Inside single quotes only the quote itself
// is special, so it closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'. Without this, "NO SUCH LSK" would arrive as three arguments.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs orvane-cli generate with `args`; standard error is dropped.
Outcome generate(const std::vector<std::string>& args, const std::string& env = {}) {
    // env stands unquoted in front of the command, so that the shell reads it as NAME=value
    // assignments for this process alone. Callers have to quote the values themselves.
    std::string cmd = env + " " + quoted(OVN_CLI) + " generate";
    for (const std::string& a : args)
        cmd += " " + quoted(a);
    cmd += " 2>/dev/null";
    Outcome o;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return o;
    std::array<char, 4096> buf{};
    // Reads until the pipe is at its end before pclose waits for the process. Closing earlier
    // could cut the output short, or end a child that is still writing.
    for (std::size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;)
        o.out.append(buf.data(), n);
    const int raw = pclose(p);
    // pclose returns a wait status, not the exit code; on Linux an exit code of 2 arrives as 512.
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return o;
}

struct Inputs {
    fs::path tender, bidder, out, data;
    // The order matters: the signature's path is at index 5, and the bad signature test replaces
    // it there.
    std::vector<std::string> common() const {
        return {tender.string(),
                bidder.string(),
                "--profile-file",
                fixture("bid/inputs/bidder_note.txt").string(),
                "--signature",
                fixture("bid/inputs/signature.png").string(),
                "--data-dir",
                data.string(),
                "-o",
                out.string()};
    }
};

// Every test passes its own name and so works in its own folders. One of them deletes files from
// its tender folder, which must not reach the others.
Inputs inputs(const std::string& name) {
    Inputs i;
    i.tender = fixture_tree("bid/tender/", name + "_tender");
    i.bidder = fixture_tree("bid/bidder/", name + "_bidder");
    i.out = temp_dir(name + "_out");
    i.data = temp_dir(name + "_data");
    return i;
}

TEST(CliGenerate, UsageErrorsExitWithTwo) {
    const Inputs in = inputs("cli_usage");
    // Adds options to a command line that is otherwise complete, so that the added part alone can
    // cause the refusal.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = in.common();
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    const std::vector<std::vector<std::string>> cases = {
        {},
        {in.tender.string(), "--signature", "s.png", "-o", in.out.string()},  // no profile
        with({"--annex1-signs", "4"}),
        with({"--select", "NO SUCH LSK"}),
        with({"--receipt", "BARGAWAN"}),
        with({"--frobnicate"}),
        with({"--profile", "PAN:ABCDE1234F"}),  // both profile options
    };
    // 2 is kept for a wrong command line; a run that was refused or had a failed bid ends with 1,
    // as the tests below expect.
    for (const auto& args : cases)
        EXPECT_EQ(generate(args).status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(generate({"/no/such/tender", in.bidder.string(), "--profile-file", "x", "--signature",
                        "s.png", "-o", in.out.string()})
                  .status,
              2);
}

TEST(CliGenerate, WholeRunGivesOneJsonObject) {
    const Inputs in = inputs("cli_run");
    std::vector<std::string> args = in.common();
    args.push_back("--json");
    const Outcome o = generate(args);
    // parse throws on anything but one JSON value, so a stray line on standard output fails the
    // test too.
    const auto j = nlohmann::json::parse(o.out);
    // Must come before the lookups: operator[] on a const json object may not be used with a key
    // that is absent.
    ASSERT_TRUE(j.contains("files") && j.contains("failures"));
    // The test does not fix how many bids succeed, only that each LSK is accounted for once. The
    // exit code has to agree: a single failure gives 1 even if the other bid was made.
    EXPECT_EQ(j["files"].size() + j["failures"].size(), 2u);  // both LSKs of SATNA, each made or failed
    EXPECT_EQ(o.status, j["failures"].empty() ? 0 : 1);
    for (const auto& f : j["files"]) {
        EXPECT_TRUE(fs::exists(f["path"].get<std::string>()));
        EXPECT_EQ(f["district"], "SATNA");
    }
    // Nothing but finished bids in the output folder.
    for (const auto& e : fs::directory_iterator(in.out))
        EXPECT_TRUE(e.path().filename().string().ends_with("_FINAL_TECHNICAL_BID.pdf")) << e.path();
    // The bidder was remembered in the data folder given.
    EXPECT_TRUE(fs::exists(in.data / "bidder_profiles.json"));
}

TEST(CliGenerate, QuestionsRefuseWithoutDraft) {
    Inputs in = inputs("cli_draft");
    // No receipts anywhere: the payment question.
    for (const char* f : {"SATNA_RAMPUR_BAGHELAN/EMD_Payment_Receipt.pdf", "SATNA_BARGAWAN/Tender_Fee_Settlement.pdf"})
        fs::remove(in.tender / f);
    std::vector<std::string> args = in.common();
    args.push_back("--json");
    const Outcome refused = generate(args);
    EXPECT_EQ(refused.status, 1);
    const auto j = nlohmann::json::parse(refused.out);
    // With --json nobody can answer the question, so its whole text is returned under "stopped"
    // and nothing is written.
    EXPECT_EQ(j["stopped"],
              "WARNING: EMD / Tender Document Fees payment slip was not detected in Tender Documents."
              "\n\nGenerate a DRAFT anyway?");
    EXPECT_TRUE(j["files"].empty());
    EXPECT_TRUE(fs::is_empty(in.out));

    // The same inputs with the question answered beforehand. The key "stopped" must now be absent,
    // not just empty.
    args.push_back("--draft");
    const auto drafted = nlohmann::json::parse(generate(args).out);
    EXPECT_FALSE(drafted.contains("stopped"));
    EXPECT_EQ(drafted["files"].size() + drafted["failures"].size(), 2u);
}

TEST(CliGenerate, ASignatureThatCannotBeReadIsRefused) {
    const Inputs in = inputs("cli_bad_signature");
    const fs::path bad = temp_dir("cli_bad_signature_picture") / "seal.png";
    // The file starts with the eight bytes of a real PNG signature, so a look at the first bytes
    // takes it for a picture and only decoding it can fail.
    fixtures::save_file(bad, "\x89PNG\r\n\x1a\n broken after the signature bytes");
    std::vector<std::string> args = in.common();
    args[5] = bad.string();
    args.push_back("--json");
    const Outcome o = generate(args);
    EXPECT_EQ(o.status, 1);
    const auto j = nlohmann::json::parse(o.out);
    EXPECT_TRUE(j.contains("stopped"));
    EXPECT_TRUE(fs::is_empty(in.out));
}

TEST(CliGenerate, AReceiptPhotoBecomesAPrivatePdfPerRfpAndLeavesNothingBehind) {
    const Inputs in = inputs("cli_receipt");
    const fs::path tmp = temp_dir("cli_receipt_tmp");
    const fs::path cache = temp_dir("cli_receipt_cache");
    // Another user made the receipt folder's old fixed name a link to a
    // folder of the victim's.
    const fs::path victim = temp_dir("cli_receipt_victim");
    fs::create_directory_symlink(victim, tmp / "OVN_Orvane_Receipts");
    std::vector<std::string> args = in.common();
    // The part before "=" may be the name of an LSK or the file name of its RFP, and both forms
    // are used here. A value without "=" is a usage error, as tested above. One photo serves both
    // RFPs, so each needs its own converted copy.
    args.insert(args.end(), {"--receipt", "BARGAWAN=" + fixture("bid/inputs/receipt_photo.png").string(),
                             "--receipt", "RFP_RAMPUR_BAGHELAN.pdf=" + fixture("bid/inputs/receipt_photo.png").string(),
                             "--json"});
    // The temporary and cache folders both belong to the test, so whatever the run leaves in them
    // can be seen afterwards.
    const Outcome o = generate(args, "TMPDIR=" + quoted(tmp.string()) + " XDG_RUNTIME_DIR= XDG_CACHE_HOME=" +
                                         quoted(cache.string()));
    // Both photos were converted (a failed one stops the run before any result).
    const auto j = nlohmann::json::parse(o.out);
    EXPECT_EQ(j["files"].size() + j["failures"].size(), 2u) << o.out;
    EXPECT_TRUE(fs::is_empty(victim));
    // The converted receipts lived in the run's private folder, gone with it.
    EXPECT_TRUE(fs::is_empty(cache));
}

}  // namespace
}  // namespace ovn::assembly
