// orvane-cli as a user runs it.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "page_layout.h"
#include "raster_writer.h"

namespace ovn::cli {
namespace {

namespace fs = std::filesystem;

// status is the exit code, or -1 when the program did not start or was ended by a signal.
struct Result {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, so a missing output file reads like one
// without output.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test a temporary folder that serves as home, data folder and place for notes, and
// runs the built program as a separate process in it. The tests therefore see exit codes, both
// output streams and stored files just as a caller would.
class CliTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ovn_cli_test_XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so the folder's real name can be taken
        // from pattern afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // orvane-cli with `args`; the data folder and the home are the test's own.
    Result cli(std::vector<std::string> args) const {
        // Output goes to files instead of pipes, so the child cannot block on a full pipe while
        // the test waits for it. Each call truncates them, so the texts are read before cli
        // returns.
        const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Standard input is empty, so a command that tries to read from it gets end of file
        // instead of hanging the test.
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // argv[0] goes in before any pointer is taken; a later insert could move the strings and
        // leave argv pointing at old memory.
        args.insert(args.begin(), OVN_CLI);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // The child gets only these variables, so the developer's own settings and profiles cannot
        // change the results.
        std::vector<std::string> env = {"HOME=" + dir_.string(), "PATH=/usr/bin:/bin"};
        // Sanitizer options are passed on when set, so a sanitizer build of the program follows
        // the same settings as the tests.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name))
                env.push_back(std::string(name) + "=" + value);
        }
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        Result r;
        // posix_spawn returns 0 on success and an error number otherwise; after a failure r.status
        // stays -1.
        if (posix_spawn(&pid, OVN_CLI, &fa, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&fa);
        r.out = read_file(out);
        r.err = read_file(err);
        return r;
    }
    Result profile(std::vector<std::string> args) const {
        // The option goes between "profile" and its action, so callers pass only the action and
        // its arguments.
        args.insert(args.begin(), {"profile", "--data-dir", (dir_ / "data").string()});
        return cli(args);
    }
    fs::path note(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is handed to the program.
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }
    // Reads a profile through "profile show" instead of opening the store. When that fails, the
    // null value returned makes the caller's at() throw, so the test cannot pass on missing data.
    nlohmann::ordered_json stored(const std::string& key) const {
        const Result r = profile({"show", key});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.status == 0 ? nlohmann::ordered_json::parse(r.out) : nlohmann::ordered_json();
    }

    fs::path dir_;
};

TEST_F(CliTest, EveryCommandExplainsItselfOnHelp) {
    // Help must win over everything else in the call: a missing action, an action without its
    // arguments, or --version.
    const std::vector<std::vector<std::string>> calls = {
        {"analyse", "--help"},       {"analyse", "-h"},
        {"inspect", "--help"},       {"live", "--help"},
        {"package", "--help"},       {"package", "verify", "--help"},
        {"profile", "--help"},       {"profile", "import", "--help"},
        {"--version", "--help"},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(testing::PrintToString(call));
        const Result r = cli(call);
        EXPECT_EQ(r.status, 0);
        const std::string command = call[0];
        // Help for an action such as "package verify" starts with the usage of its main command,
        // so comparing with call[0] is enough.
        EXPECT_EQ(r.out.rfind("usage: orvane-cli " + command, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    // What --help prints is what a wrong call prints on standard error.
    for (const std::string command : {"analyse", "inspect", "package", "profile"}) {
        // The command alone lacks its required arguments. That is a wrong call with exit code 2,
        // and its whole standard error must equal the help text.
        const Result wrong = cli({command});
        EXPECT_EQ(wrong.status, 2) << command;
        EXPECT_EQ(wrong.err, cli({command, "--help"}).out) << command;
    }
}

TEST_F(CliTest, EveryCommandAnswersAWrongCallTheSameWay) {
    struct Case {
        std::vector<std::string> call;
        std::string problem;
    };
    // The test creates none of the files named here, so each call has to be refused from its
    // arguments alone, before any input is opened.
    const std::vector<Case> cases = {
        {{"analyse", "--bogus"}, "unknown option --bogus"},
        {{"analyse", "--text=yes", "a.pdf"}, "--text takes no value"},
        {{"inspect", "a.pdf"}, "PAGE is missing"},
        {{"inspect", "a.pdf", "one"}, "PAGE must be a page number (1 = first page)"},
        {{"inspect", "a.pdf", "1", "--png"}, "--png needs a value"},
        {{"live", "--search"}, "--search needs a value"},
        {{"live", "--json", "--csv", "x.csv"}, "choose one of --json, --csv and --pdf"},
        {{"package", "verify", "a", "b", "c"}, "unexpected argument c"},
        {{"package", "check", "a"}, "unknown action check"},
        {{"profile", "--data-dir"}, "--data-dir needs a value"},
        {{"profile", "restore", "b.json", "--policy", "all"},
         "--policy takes replace, keep or skip"},
        {{"profile", "list", "--into", "KEY"}, "--into and --replace go with import"},
        {{"sign", "a.pdf", "s.png"}, "--output is missing"},
        {{"shrink", "a.pdf", "-o", "b.pdf", "--workers", "65"},
         "--workers takes a whole number from 1 to 64"},
        {{"fill-annexures", "a.pdf", "--profile", "K", "-o", "b.pdf", "--signs", "4"},
         "--signs takes 2 or 3"},
        {{"generate", "--annex1-signs"}, "--annex1-signs needs a value"},
        {{"--version", "extra"}, "unexpected argument extra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.call));
        const Result r = cli(c.call);
        // Exit code 2 marks a wrong call, while the tests below expect 1 when a well-formed call
        // fails.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // The problem, then the same usage --help prints.
        EXPECT_EQ(r.err, "orvane-cli " + c.call[0] + ": " + c.problem + "\n" +
                             cli({c.call[0], "--help"}).out);
    }
    // Values may follow their option's "=".
    const Result with_equals = profile({"--data-dir=" + (dir_ / "other").string(), "list"});
    EXPECT_EQ(with_equals.status, 0) << with_equals.err;
}

TEST_F(CliTest, TheBuiltProgramFindsItsAssetsWithoutSettings) {
    // As in a package: the model RFP in "assets" beside the program.
    EXPECT_TRUE(fs::is_regular_file(fs::path(OVN_CLI).parent_path() / "assets" /
                                    "BASE_RFP_MODEL_2026.pdf"));
}

// The note the import tests start from. Its PAN gives the profile key PAN:ABCDE1234F, and its
// fields are the ones later imports must keep or empty.
const char* const FULL_NOTE =
    "BIDDER TYPE: Proprietorship\n"
    "SHARMA ENTERPRISES (RAJESH SHARMA S/O. RAMESH SHARMA) 05.08.1985\n"
    "PAN: ABCDE1234F\n"
    "EMAIL: sharma@example.in\n"
    "MOB: 9876543210\n"
    "ADD: 12, Kolar Road, Bhopal\n"
    "PLACE: Bhopal\n"
    "\n"
    "15,00,000\n"
    "\n"
    "MSME-UDYAM-MP-12-0012345 Dt.01/04/2021\n";

TEST_F(CliTest, ImportOverASavedProfileChangesOnlyWhatTheNoteCarries) {
    const Result first = profile({"import", note("full.txt", FULL_NOTE).string()});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string key = "PAN:ABCDE1234F";
    // The key is the last line of the output. Searching back from size() - 2 skips the final
    // newline: in "a\nKEY\n" the search starts at 4, finds the newline at 1 and leaves "KEY\n".
    EXPECT_EQ(first.out.substr(first.out.rfind('\n', first.out.size() - 2) + 1), key + "\n");
    const auto before = stored(key);
    EXPECT_EQ(before.at("firm_name"), "SHARMA ENTERPRISES");

    // Two fields are read from this note, but its PAN equals the stored one, so only mobile counts
    // as changed.
    const Result two_lines =
        profile({"import", note("two.txt", "PAN: ABCDE1234F\nMOB: 9123456789\n").string()});
    ASSERT_EQ(two_lines.status, 0) << two_lines.err;
    EXPECT_NE(two_lines.out.find("2 bidder/profile field(s) filled from the supplied text.\n"
                                 "Changed fields: mobile\n"),
              std::string::npos)
        << two_lines.out;
    const auto after = stored(key);
    // Fields the short note does not mention must keep their stored values; an import that wrote
    // the new record whole would empty them.
    for (const char* field : {"firm_name", "proprietor_name", "father_name", "dob", "email",
                              "address", "place", "net_worth", "entity_regs", "constitution"}) {
        EXPECT_EQ(after.at(field), before.at(field)) << field;
    }
    EXPECT_EQ(after.at("mobile"), "9123456789");

    // The same note again changes nothing.
    const Result again = profile({"import", (dir_ / "two.txt").string()});
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("Changed fields: none\n"), std::string::npos) << again.out;
}

TEST_F(CliTest, ImportIntoANamedProfileAndWholeReplacementOnRequest) {
    ASSERT_EQ(profile({"import", note("full.txt", FULL_NOTE).string()}).status, 0);
    const std::string key = "PAN:ABCDE1234F";

    // A note without PAN, GSTIN or name belongs to the profile it is told.
    const fs::path mobile = note("mobile.txt", "MOB: 9000000001\nEMAIL: new@example.in\n");
    // Nothing in this note yields a key, so without --into there is no profile to store it under
    // and the import fails.
    const Result keyless = profile({"import", mobile.string()});
    EXPECT_EQ(keyless.status, 1);
    const Result into = profile({"import", mobile.string(), "--into", key});
    // With --into the stored profile is updated field by field, so the firm name is kept though
    // the note lacks it.
    ASSERT_EQ(into.status, 0) << into.err;
    EXPECT_NE(into.out.find("Changed fields: email, mobile\n"), std::string::npos) << into.out;
    EXPECT_EQ(stored(key).at("firm_name"), "SHARMA ENTERPRISES");
    EXPECT_EQ(stored(key).at("email"), "new@example.in");
    // --into does not create a profile; an unknown key is an error, which keeps a mistyped key
    // from starting a new record.
    const Result nowhere = profile({"import", mobile.string(), "--into", "PAN:ZZZZZ9999Z"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.err, "orvane-cli: no saved profile under \"PAN:ZZZZZ9999Z\"\n");

    // --replace: the note's record whole, and the emptied fields are named.
    const Result replaced = profile(
        {"import", note("two.txt", "PAN: ABCDE1234F\nMOB: 9123456789\n").string(), "--replace"});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_NE(replaced.out.find("Changed fields: firm_name, proprietor_name, father_name, dob, "
                                "email, mobile, address, net_worth, place, entity_regs\n"),
              std::string::npos)
        << replaced.out;
    const auto after = stored(key);
    EXPECT_EQ(after.at("firm_name"), "");
    EXPECT_EQ(after.at("mobile"), "9123456789");
}

TEST_F(CliTest, AnImportWhoseSaveFailsSaysNothingWasFilled) {
    // A file where the data folder should be: nothing can be stored there.
    std::ofstream(dir_ / "data") << "not a folder";
    // The note itself is good, so the failure can only come from saving.
    const Result r = profile({"import", note("full.txt", FULL_NOTE).string()});
    EXPECT_EQ(r.status, 1);
    // Success lines may be printed only after the save has worked; otherwise the user would read
    // that fields were filled although nothing was stored.
    EXPECT_EQ(r.out.find("filled"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Changed fields"), std::string::npos) << r.out;
    // The two streams are joined because this message may appear on either of them.
    EXPECT_NE((r.out + r.err).find("could not be saved"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.err.find("No field was saved."), std::string::npos) << r.err;
}

// A file that cannot be shrunk is named, with what to do; nothing is kept
// and nothing is reported made.
TEST_F(CliTest, ShrinkRefusalsNameTheFileAndSayWhatToDo) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    // The first file is plain text under a PDF name. The second has a catalog and a page tree but
    // no pages, so it must be refused for its own reason.
    const Case cases[] = {
        {"notes.pdf", "only some notes, no PDF", "could not be shrunk"},
        {"empty_tree.pdf",
         "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
         "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n",
         "it has no pages"},
    };
    for (const Case& c : cases) {
        const fs::path in = note(c.name, c.bytes);
        const fs::path out = dir_ / (std::string("small_") + c.name);
        const Result r = cli({"shrink", in.string(), "-o", out.string()});
        EXPECT_EQ(r.status, 1) << c.name;
        // A refusal still prints JSON on standard output, so a calling program can read the reason
        // without parsing standard error.
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_FALSE(j["ok"].get<bool>()) << c.name;
        const std::string message = j["message"];
        // The message begins with the bare file name, although the program was given the full
        // path.
        EXPECT_EQ(message.rfind(c.name, 0), 0u) << message;
        EXPECT_NE(message.find(c.why), std::string::npos) << message;
        EXPECT_NE(message.find("Open it in a PDF reader"), std::string::npos) << message;
        // No output may remain after a refusal, since a file at that path would look like a
        // finished result.
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
}

// Several signings of one file with one picture at the same time (two
// windows, or the command line beside the window): each process works in a
// folder of its own, and leaves nothing behind.
TEST_F(CliTest, ParallelSigningsDoNotCollide) {
    std::ofstream(dir_ / "in.pdf", std::ios::binary)
        << fixtures::build_pdf({fixtures::text_page({"Tender notice", "Signed by the bidder"})});
    // The seal is a dark bar of 100 x 20 pixels inside a 120 x 60 picture, so the signing has
    // visible ink to work with.
    fixtures::Raster seal(120, 60);
    for (int y = 20; y < 40; ++y)
        for (int x = 10; x < 110; ++x)
            std::fill(seal.at(x, y), seal.at(x, y) + 3, std::uint8_t{20});
    std::ofstream(dir_ / "seal.png", std::ios::binary) << fixtures::png_file(seal);
    // The cache is a separate empty folder, so one leftover entry from a run is enough to be
    // noticed at the end.
    const fs::path cache = dir_ / "cache";
    fs::create_directories(cache);
    constexpr int N = 8;
    std::vector<pid_t> pids;
    // All eight processes are started before any is waited for, so their runs can overlap. They
    // share the input, the picture, the cache and the temporary folder; only the output name
    // differs.
    for (int i = 0; i < N; ++i) {
        std::vector<std::string> args = {OVN_CLI, "sign", (dir_ / "in.pdf").string(), (dir_ / "seal.png").string(),
                                         "-o", (dir_ / ("out" + std::to_string(i) + ".pdf")).string()};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Home, cache and temporary files all point into the test's folder, so whatever a run
        // leaves behind can be found by the checks below.
        std::vector<std::string> env = {"HOME=" + dir_.string(), "XDG_CACHE_HOME=" + cache.string(),
                                        "TMPDIR=" + dir_.string(), "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The output is discarded because eight writers would mix their lines; success is judged
        // by exit code and output file.
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, OVN_CLI, &fa, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&fa);
        pids.push_back(pid);
    }
    int succeeded = 0;
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A run counts only if it exited normally with code 0, so a crash is not taken for
        // success.
        succeeded += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
    }
    EXPECT_EQ(succeeded, N);
    // file_size throws when a file is missing, so this checks both that each output exists and
    // that it is not empty.
    for (int i = 0; i < N; ++i)
        EXPECT_GT(fs::file_size(dir_ / ("out" + std::to_string(i) + ".pdf")), 0u) << i;
    EXPECT_TRUE(fs::is_empty(cache)) << "every run's working folder is gone";
    // The cache check does not cover the temporary folder, which is this one, so working files
    // with the OVN_SIG_ prefix are looked for here.
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_FALSE(e.path().filename().string().starts_with("OVN_SIG_")) << e.path();
}

TEST_F(CliTest, ImportOfANoteWithoutFieldsChangesNothing) {
    ASSERT_EQ(profile({"import", note("full.txt", FULL_NOTE).string()}).status, 0);
    // The stored file is compared as bytes, so even a rewrite that changed only its formatting
    // would be noticed.
    const std::string before = read_file(dir_ / "data/bidder_profiles.json");
    // Free text, a bidder type alone, and lines with labels that are not profile fields: none of
    // them may count as a detected field.
    for (const char* text : {"hello\n", "BIDDER TYPE: Society\n", "MPT ID: x\nMPT PW: y\n"}) {
        // --into names an existing profile, so the refusal comes from the empty note and not from
        // a missing key.
        const Result r = profile({"import", note("empty.txt", text).string(), "--into",
                                  "PAN:ABCDE1234F"});
        EXPECT_EQ(r.status, 1) << text;
        EXPECT_NE(r.err.find("WARNING: No bidder profile fields could be detected from this "
                             "text.\n"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_EQ(read_file(dir_ / "data/bidder_profiles.json"), before);
}

}  // namespace
}  // namespace ovn::cli
