// The launcher program run as a process on package folders, with the stand-in
// application as its payload.
#include <algorithm>
#include <functional>
#include <regex>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "launcher/launcher.h"
#include "tests/launcher/package_fixture.h"

namespace ovn::test {
namespace {

namespace fs = std::filesystem;

// The documents stand here without a line end: standard output adds one, a file given with "--out"
// does not.
const std::string PASS_DOC = R"({"message":"Signed integrity verification PASS","ok":true})";
const std::string SELF_TEST_PASS_DOC =
    R"({"message":"64-bit runtime, Qt, MuPDF and bundled application PASS","ok":true})";
const std::string RUNTIME_MISSING =
    "Private runtime missing. Extract the complete portable ZIP or install the full Setup.";

// Nothing is escaped, so this only suits messages without quotes or backslashes. The order of the
// members, message before ok, is part of the expected text.
std::string doc(const std::string& message, bool ok) {
    return "{\"message\":\"" + message + "\",\"ok\":" + (ok ? "true" : "false") + "}";
}

unsigned mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type and keeps the permission bits with set-user, set-group and
    // sticky. After a failed stat the zeroed struct gives mode 0.
    return st.st_mode & 07777;
}

std::vector<std::string> env_list(const nlohmann::json& record) {
    return record.at("env").get<std::vector<std::string>>();
}

// Holds one signed package per test, in a sub-folder so that mount points can be made beside it. A
// LauncherRun then supplies the environment, temporary folder and working folder and starts the
// launcher; the application writes down what it was given, and record() returns that, or null when
// it did not run.
class LauncherProcessTest : public testing::Test {
protected:
    void SetUp() override { make_package(package()); }
    fs::path package() const { return root_.path() / "package"; }
    fs::path app_in_run_folder(const nlohmann::json& record) const {
        return fs::path(record.at("cwd").get<std::string>()) / launcher::PAYLOAD_APP_FILE;
    }
    // The application ran once, in a private run folder that is gone now.
    void expect_clean_run(const LauncherRun& run, const nlohmann::json& record) const {
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_FALSE(record.is_null()) << "the application did not run";
        const fs::path cwd = record.at("cwd").get<std::string>();
        EXPECT_EQ(cwd.parent_path(), run.temp_dir());
        EXPECT_TRUE(std::regex_match(cwd.filename().string(), std::regex("OVN_Orvane_2445_[0-9]+")))
            << cwd;
        EXPECT_EQ(record.at("cwd_mode"), "0700");
        // The application file needs no execute permission because the package's own loader is
        // started with the file as its argument.
        EXPECT_EQ(record.at("app_mode"), "0600");
        // While the application ran, its file was the only thing in the folder.
        EXPECT_EQ(record.at("run_folder"), nlohmann::json::array({launcher::PAYLOAD_APP_FILE}));
        EXPECT_TRUE(record.at("stdin_is_null").get<bool>());
        EXPECT_TRUE(record.at("stdout_is_null").get<bool>());
        EXPECT_TRUE(record.at("stderr_is_null").get<bool>());
        EXPECT_FALSE(fs::exists(cwd));
        EXPECT_TRUE(run.run_folders_left().empty());
    }

    TempDir root_;
};

TEST_F(LauncherProcessTest, StatusModeAnswersWithoutStartingAnything) {
    LauncherRun run(package());
    const auto pass = run.run({"--ovn-security", "integrity-status", "extra"});
    EXPECT_EQ(pass.exit_status, 0);
    EXPECT_EQ(pass.out, PASS_DOC + "\n");
    EXPECT_EQ(pass.err, "");
    EXPECT_TRUE(run.record().is_null());

    // Actions are compared with their letter case. The package is intact, so the unknown action is
    // what gets reported.
    const auto unknown = run.run({"--ovn-security", "Integrity-Status"});
    EXPECT_EQ(unknown.exit_status, 1);
    EXPECT_EQ(unknown.out, doc("Unknown security action", false) + "\n");
    EXPECT_TRUE(run.record().is_null());

    // Status mode needs no runtime.
    fs::remove_all(package() / "runtime");
    // Without a new signature the manifest would still list the removed files, and the check would
    // fail on those.
    sign_package(package());
    const auto no_runtime = run.run({"--ovn-security", "integrity-status"});
    EXPECT_EQ(no_runtime.exit_status, 0);
    EXPECT_EQ(no_runtime.out, PASS_DOC + "\n");
    EXPECT_TRUE(run.run_folders_left().empty());
}

TEST_F(LauncherProcessTest, OutWritesThePrivateFileWithoutLineEnd) {
    LauncherRun run(package());
    const fs::path target = run.work_dir() / "status.json";
    const fs::path second = run.work_dir() / "second.json";
    // The first "--out" wins and the second file is not created. The option may stand before or
    // after the mode.
    const auto result = run.run(
        {"--out", target.string(), "--ovn-security", "integrity-status", "--out", second.string()});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(read_file(target), PASS_DOC);
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_FALSE(fs::exists(second));

    // An existing longer file is truncated.
    write_file(target, std::string(500, 'x'));
    // The unknown action gives a document far shorter than the 500 bytes already there, so
    // leftovers would show after it.
    EXPECT_EQ(run.run({"--ovn-security", "nothing", "--out", target.string()}).exit_status, 1);
    EXPECT_EQ(read_file(target), doc("Unknown security action", false));

    // "--out" as the very last argument is ignored.
    const auto last = run.run({"--ovn-security", "integrity-status", "--out"});
    EXPECT_EQ(last.out, PASS_DOC + "\n");

    // A document that cannot be written is dropped; the exit status stays.
    const auto unwritable = run.run({"--ovn-security", "integrity-status", "--out",
                                     (run.work_dir() / "no/such/dir/x").string()});
    EXPECT_EQ(unwritable.exit_status, 0);
    EXPECT_EQ(unwritable.out, "");
}

TEST_F(LauncherProcessTest, OutValueMayLookLikeAnOption) {
    // "--out" takes "--diagnostic" as its value, and "--diagnostic" is in
    // effect with "runtime" too: the self-test runs and reports to a file
    // named "--diagnostic".
    LauncherRun run(package());
    const auto result = run.run({"--out", "--diagnostic", "runtime"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(read_file(run.work_dir() / "--diagnostic"), SELF_TEST_PASS_DOC);
    const auto record = run.record();
    expect_clean_run(run, record);
    // "runtime" adds the self-test argument after the path; the launcher's own options are not
    // passed on.
    EXPECT_EQ(record.at("args"), nlohmann::json::array({app_in_run_folder(record).string(),
                                                        launcher::SELF_TEST_ARGUMENT}));
}

TEST_F(LauncherProcessTest, IntegrityFailureIsReportedPerModeWithExitStatusOne) {
    // Damage after signing leaves the signature valid, so the digest of this one file is what
    // fails.
    write_file(package() / "assets/logo_header.png", "damaged");
    const std::string failure = "File integrity failed: assets/logo_header.png";
    LauncherRun run(package());

    const auto security = run.run({"--ovn-security", "integrity-status"});
    EXPECT_EQ(security.exit_status, 1);
    EXPECT_EQ(security.out, doc(failure, false) + "\n");

    // The package is checked before the action is looked at, so the damage is reported and not the
    // unknown action.
    const auto unknown_action = run.run({"--ovn-security", "whatever"});
    EXPECT_EQ(unknown_action.out, doc(failure, false) + "\n");

    const auto diagnostic = run.run({"--diagnostic", "runtime"});
    EXPECT_EQ(diagnostic.exit_status, 1);
    EXPECT_EQ(diagnostic.out, doc(failure, false) + "\n");
    EXPECT_EQ(diagnostic.err, "");

    // Without a mode that answers in JSON the failure goes to standard error as an error box line.
    const auto plain = run.run({});
    EXPECT_EQ(plain.exit_status, 1);
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(plain.err, error_box_line(failure));

    EXPECT_TRUE(run.record().is_null());
    EXPECT_TRUE(run.run_folders_left().empty());
}

TEST_F(LauncherProcessTest, ErrorBoxOnADesktopWithoutADialogProgramSaysWhatIsMissing) {
    write_file(package() / "assets/logo_header.png", "damaged");
    const std::string failure = "File integrity failed: assets/logo_header.png";
    LauncherRun run(package());
    // DISPLAY makes this look like a desktop session, while PATH names an empty folder in which no
    // dialog program can be found.
    run.set_env("DISPLAY", ":97");
    const fs::path bin = run.work_dir() / "bin";
    fs::create_directory(bin);
    run.set_env("PATH", bin.string());

    const auto bare = run.run({});
    EXPECT_EQ(bare.exit_status, 1);
    EXPECT_EQ(bare.err, error_box_line(failure) +
                            "(This message could not be shown in a window: install zenity, "
                            "kdialog or xmessage.)\n");

    // With a dialog program the box is shown by it, and nothing more is said.
    const fs::path shown = run.work_dir() / "shown.txt";
    // Plays the dialog program: it writes each argument followed by |, then appends its standard
    // input. cat has its full path because PATH holds nothing but this folder.
    write_file(bin / "xmessage",
               "#!/bin/sh\nprintf '%s|' \"$@\" > '" + shown.string() + "'; /bin/cat >> '" +
                   shown.string() + "'\n");
    fs::permissions(bin / "xmessage", fs::perms::owner_all);
    const auto boxed = run.run({});
    EXPECT_EQ(boxed.exit_status, 1);
    EXPECT_EQ(boxed.err, error_box_line(failure));
    // "-file -" has the dialog read the message from standard input, so the message comes after
    // the last | and not among the arguments.
    EXPECT_EQ(read_file(shown), std::string("-title|") + ERROR_BOX_TITLE +
                                    "|-center|-buttons|OK|-file|-|" + failure);
}

TEST_F(LauncherProcessTest, RenamedLauncherIsMissingFromTheManifest) {
    // The copy has the right bytes; it is the name it is started under that the manifest does not
    // list.
    fs::copy_file(package() / "orvane", package() / "orvane (1)");
    LauncherRun run(package(), "orvane (1)");
    const auto result = run.run({"--ovn-security", "integrity-status"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, doc("Missing integrity entry: orvane (1)", false) + "\n");
}

TEST_F(LauncherProcessTest, BadCheckFilesGiveTheirTextsAndLeaveNoRunFolder) {
    const fs::path manifest = package() / "integrity_manifest.json";
    const fs::path sig = package() / "integrity_manifest.sig";
    const std::string manifest_text = read_file(manifest);
    struct Case {
        std::string name;
        std::function<void()> damage;
        std::string failure;
    };
    // In AAAA*AAA the first bad character is at offset 4. AAAA is good Base64 but decodes to 3
    // bytes, too few for a signature. The empty text of the last case means that the message comes
    // from the JSON reader and only its prefix is compared.
    const std::vector<Case> cases = {
        {"missing manifest", [&] { fs::remove(manifest); },
         "open " + manifest.string() + ": No such file or directory"},
        {"missing signature", [&] { fs::remove(sig); },
         "open " + sig.string() + ": No such file or directory"},
        {"manifest is a folder",
         [&] {
             fs::remove(manifest);
             fs::create_directory(manifest);
         },
         "read " + manifest.string() + ": Is a directory"},
        {"truncated manifest", [&] { write_file(manifest, manifest_text.substr(0, 40)); },
         "Package signature is invalid"},
        {"one added line end", [&] { write_file(manifest, manifest_text + "\n"); },
         "Package signature is invalid"},
        {"bad Base64", [&] { write_file(sig, "AAAA*AAA\n"); },
         "illegal base64 data at input byte 4"},
        {"short signature", [&] { write_file(sig, "AAAA\n"); }, "Package signature is invalid"},
        {"signed non-JSON", [&] { write_signed_manifest(package(), "files: none"); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One case leaves a folder under the manifest's name, where the next package could not
        // write its file.
        fs::remove_all(manifest);
        make_package(package());
        c.damage();
        LauncherRun run(package());
        // Both modes run the same check and report the same message; a broken package stops a
        // diagnostic run before the application starts.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--ovn-security", "integrity-status"},
              std::vector<std::string>{"--diagnostic", "1"}}) {
            const auto result = run.run(args);
            EXPECT_EQ(result.exit_status, 1);
            // The answer is parsed because the JSON reader's message can hold quotes, which doc()
            // would not escape.
            const auto answer = nlohmann::json::parse(result.out);
            EXPECT_EQ(answer.at("ok"), false);
            if (!c.failure.empty()) {
                EXPECT_EQ(answer.at("message"), c.failure);
            } else {
                EXPECT_NE(
                    answer.at("message").get<std::string>().find("[json.exception.parse_error"),
                    std::string::npos);
            }
        }
        EXPECT_TRUE(run.record().is_null());
        EXPECT_TRUE(run.run_folders_left().empty());
    }
}

TEST_F(LauncherProcessTest, LauncherWithAKeyOfTheWrongSizeRejectsEveryPackage) {
    PackageOptions options;
    // This launcher carries a public key of the wrong size. The package around it is signed as
    // usual, so the key is what causes the failure.
    options.launcher_program = OVN_TEST_LAUNCHER_SHORT_KEY;
    make_package(package(), options);
    LauncherRun run(package());
    const auto result = run.run({"--ovn-security", "integrity-status"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, doc("Package signature is invalid", false) + "\n");
}

TEST_F(LauncherProcessTest, ApplicationGetsOnlyItsPathThePreparedEnvironmentAndTheRunFolder) {
    LauncherRun run(package());
    // Inherited variables with the names the launcher sets must go whatever their letter case, or
    // the application would see two values.
    run.set_env("ovn_asset_dir", "/inherited/assets");
    run.set_env("Ovn_Low_Ram_Mode", "0");
    run.set_env("ld_library_path", "/inherited/lib");
    run.set_env("QT_PLUGIN_PATH", "/inherited/plugins");
    // Only the full name counts: this one merely begins with OVN_ASSET_DIR and is passed on.
    run.set_env("OVN_ASSET_DIRX", "kept");
    // An entry that starts with = has no name to set, so it is added to the list directly; the
    // launcher must hand it on unchanged.
    run.env.push_back("=C:=C:\\work");
    // Empty values switch neither mode on, so this is a plain run; "extra" and the "--out" without
    // a value are dropped.
    const auto result = run.run({"--ovn-security", "", "--diagnostic", "", "extra", "--out"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    const auto record = run.record();
    expect_clean_run(run, record);
    EXPECT_EQ(record.at("args"), nlohmann::json::array({app_in_run_folder(record).string()}));

    const auto env = env_list(record);
    // Counts the entries with a given name in any letter case. The text before the first = is the
    // name, so OVN_ASSET_DIRX=kept does not count as OVN_ASSET_DIR.
    const auto count_named = [&](std::string name) {
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        return std::count_if(env.begin(), env.end(), [&](std::string e) {
            e = e.substr(0, e.find('='));
            std::transform(e.begin(), e.end(), e.begin(), ::toupper);
            return e == name;
        });
    };
    const fs::path runtime = package() / "runtime";
    for (const std::string& entry :
         {std::string("OVN_LOW_RAM_MODE=1"), "OVN_ASSET_DIR=" + (package() / "assets").string(),
          "LD_LIBRARY_PATH=" + runtime.string(), "QT_PLUGIN_PATH=" + (runtime / "plugins").string(),
          std::string("OVN_ASSET_DIRX=kept"), std::string("=C:=C:\\work"),
          std::string("PATH=/usr/bin:/bin")}) {
        EXPECT_NE(std::find(env.begin(), env.end(), entry), env.end()) << entry;
    }
    // One each means that the inherited spellings are gone and not merely followed by the new
    // values.
    for (const char* name :
         {"OVN_LOW_RAM_MODE", "OVN_ASSET_DIR", "LD_LIBRARY_PATH", "QT_PLUGIN_PATH"}) {
        EXPECT_EQ(count_named(name), 1) << name;
    }
    // Inherited entries keep their order; the launcher's follow them.
    const auto first_own = std::find(env.begin(), env.end(), "OVN_LOW_RAM_MODE=1");
    // This entry was added last to the inherited list, so its place before OVN_LOW_RAM_MODE=1
    // speaks for the inherited entries ahead of it too.
    EXPECT_LT(std::find(env.begin(), env.end(), "=C:=C:\\work"), first_own);
}

TEST_F(LauncherProcessTest, ExitTableOfTheApplicationRun) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string app_status;  // exit status the application ends with
        std::string out;         // expected standard output
        std::string err;         // expected standard error (error box)
        bool self_test;
    };
    // How the application ends does not change the launcher's exit status, which is 0 in each row.
    // A failure is told instead by the error box in a plain run and by the JSON document with
    // "--diagnostic". Of its two values here, "full" starts the application in the ordinary way
    // and "runtime" asks it for the self-test.
    const std::vector<Case> cases = {
        {"success", {}, "0", "", "", false},
        {"failure", {}, "1", "", error_box_line("Application stopped: exit status 1"), false},
        {"failure 255",
         {"x"},
         "255",
         "",
         error_box_line("Application stopped: exit status 255"),
         false},
        {"diagnostic success", {"--diagnostic", "full"}, "0", SELF_TEST_PASS_DOC + "\n", "", false},
        {"diagnostic failure",
         {"--diagnostic", "full"},
         "3",
         doc("exit status 3", false) + "\n",
         "",
         false},
        {"self-test success",
         {"--diagnostic", "runtime"},
         "0",
         SELF_TEST_PASS_DOC + "\n",
         "",
         true},
        {"self-test failure",
         {"--diagnostic", "runtime"},
         "1",
         doc("exit status 1", false) + "\n",
         "",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherRun run(package());
        run.set_env("OVN_TEST_EXIT_STATUS", c.app_status);
        const auto result = run.run(c.args);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        const auto record = run.record();
        expect_clean_run(run, record);
        const auto args = record.at("args").get<std::vector<std::string>>();
        EXPECT_EQ(args.size(), c.self_test ? 2u : 1u);
    }
}

TEST_F(LauncherProcessTest, ApplicationKilledBySignalIsAFailedRun) {
    LauncherRun run(package());
    // Signal 9 cannot be caught, so the application ends without cleaning up; the run folder is
    // the launcher's to remove.
    run.set_env("OVN_TEST_SIGNAL", "9");
    const auto result = run.run({"--diagnostic", "runtime"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, doc("signal 9: Killed", false) + "\n");
    expect_clean_run(run, run.record());
}

TEST_F(LauncherProcessTest, RuntimeLookup) {
    // The second place is used when the first is absent.
    PackageOptions second;
    second.runtime_folder = "runtime_build_x86";
    // The package from SetUp has its runtime in the first place, which would be found before the
    // second.
    fs::remove_all(package());
    make_package(package(), second);
    {
        LauncherRun run(package());
        const auto result = run.run({});
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.err, "");
        const auto record = run.record();
        expect_clean_run(run, record);
        const auto env = env_list(record);
        EXPECT_NE(std::find(env.begin(), env.end(),
                            "LD_LIBRARY_PATH=" + (package() / "runtime_build_x86").string()),
                  env.end());
    }
    // No runtime: an error box and exit status 1, in diagnostic mode too.
    PackageOptions none;
    // An empty name builds a package without a runtime, signed that way, so the check passes and
    // the lookup is what fails.
    none.runtime_folder = "";
    fs::remove_all(package());
    make_package(package(), none);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--diagnostic", "runtime"}}) {
        LauncherRun run(package());
        const auto result = run.run(args);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.out, "");
        // Unlike a failed package check, a missing runtime gives no JSON document even with
        // "--diagnostic", so both runs expect the same text on standard error.
        EXPECT_EQ(result.err, error_box_line(RUNTIME_MISSING));
        EXPECT_TRUE(run.record().is_null());
        EXPECT_TRUE(run.run_folders_left().empty());
    }
    // A folder with the interpreter's name is found but cannot be started.
    fs::create_directories(package() / "runtime" / "ld-linux-x86-64.so.2");
    // An empty folder needs no manifest entry, so the package still passes; the system then
    // refuses to execute a folder.
    LauncherRun run(package());
    const auto result = run.run({"--diagnostic", "runtime"});
    // A start that fails counts as a failed application run, so the exit status is 0 as in the
    // exit table.
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, doc("start " + (package() / "runtime/ld-linux-x86-64.so.2").string() +
                                  ": Permission denied",
                              false) +
                              "\n");
    EXPECT_TRUE(run.run_folders_left().empty());
    const auto plain = run.run({});
    EXPECT_EQ(plain.err, error_box_line("Application stopped: start " +
                                        (package() / "runtime/ld-linux-x86-64.so.2").string() +
                                        ": Permission denied"));
}

TEST_F(LauncherProcessTest, RunFolderThatCannotBeCreatedIsAnErrorBox) {
    LauncherRun run(package());
    const fs::path missing = run.work_dir() / "no-such-temp";
    run.set_env("TMPDIR", missing.string());
    const auto result = run.run({"--diagnostic", "runtime"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    // Without its last character, the line end, the line for an empty message is just the part
    // that comes before a message. The full wording is not fixed here; apart from that part only
    // the path is looked for.
    EXPECT_NE(result.err.find(error_box_line("").substr(0, error_box_line("").size() - 1)),
              std::string::npos);
    EXPECT_NE(result.err.find(missing.string()), std::string::npos) << result.err;
    EXPECT_TRUE(run.record().is_null());
}

TEST_F(LauncherProcessTest, PayloadThatCannotBeWrittenIsAnErrorBoxWithExitStatusZero) {
    // A file size limit of 512 bytes makes writing the application fail
    // part-way; the launcher ignores SIGXFSZ as inherited from the shell.
    LauncherRun run(package());
    const std::string launcher = (package() / "orvane").string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--diagnostic", "runtime"}}) {
        // sh -c gives the first word after the script to $0 and the rest to "$@", so exec starts
        // the launcher with exactly args. An ignored signal stays ignored across exec, and the
        // write then fails with an error instead of ending the process.
        std::vector<std::string> shell = {"-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"",
                                          launcher};
        shell.insert(shell.end(), args.begin(), args.end());
        const auto result = run_process("/bin/sh", shell, run.env, run.work_dir());
        SCOPED_TRACE(result.err);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.out, "");
        // The run folder's name differs from run to run, so the message is compared in two parts:
        // its beginning up to the temporary folder, and its end from the file name on.
        const std::string prefix = error_box_line("write " + run.temp_dir().string() + "/");
        EXPECT_EQ(result.err.rfind(prefix.substr(0, prefix.size() - 1), 0), 0u);
        EXPECT_NE(result.err.find("/orvane-app: File too large\n"), std::string::npos);
        EXPECT_TRUE(run.record().is_null());
        EXPECT_TRUE(run.run_folders_left().empty());
    }
}

TEST_F(LauncherProcessTest, EndOfSessionSignalsReachTheApplicationAndTheRunFolderGoes) {
    // The shell starts the launcher, waits until the application has
    // recorded itself, then signals the launcher only.
    const std::string script =
        "\"$0\" & pid=$!; "
        "while [ ! -s \"$OVN_TEST_RECORD\" ]; do sleep 0.05; done; sleep 0.2; "
        "kill -\"$1\" $pid; wait $pid";
    // In the script $0 is the launcher and $1 the signal. The wait for a record with content
    // matters because a signal sent earlier could find no application to pass it on to.
    for (const std::string sig : {"TERM", "HUP"}) {
        SCOPED_TRACE(sig);
        LauncherRun run(package());
        run.set_env("OVN_TEST_WAIT", "1");
        const auto result =
            run_process("/bin/sh", {"-c", script, (package() / "orvane").string(), sig}, run.env,
                        run.work_dir());
        // The shell returns what wait reports. A launcher killed by the signal would give 128 plus
        // its number, 143 for TERM; 0 shows that it lived on to clean up.
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.out, "");
        const std::string name = sig == "TERM" ? "signal 15: Terminated" : "signal 1: Hangup";
        // The application ended by the same signal although the shell signalled only the launcher,
        // so the launcher passed it on.
        EXPECT_EQ(result.err, error_box_line("Application stopped: " + name));
        expect_clean_run(run, run.record());
    }
}

TEST_F(LauncherProcessTest, RelativeTemporaryFolderStillGivesTheFullApplicationPath) {
    LauncherRun run(package());
    run.set_env("TMPDIR", fs::relative(run.temp_dir(), run.work_dir()).string());
    const auto result = run.run({});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    const auto record = run.record();
    expect_clean_run(run, record);
    // The application works in another folder than the launcher, so a path relative to the
    // launcher's folder would not lead to the file.
    EXPECT_TRUE(fs::path(record.at("args").at(0).get<std::string>()).is_absolute());
}

TEST_F(LauncherProcessTest, PackageOnAReadOnlyDiskChecksAndRuns) {
    // The package is seen through a read-only bind mount in a private mount
    // namespace; skipped where the system allows no such mount.
    if (!fs::exists("/usr/bin/unshare"))
        GTEST_SKIP() << "no unshare program";
    const fs::path mount_point = root_.path() / "read-only";
    fs::create_directory(mount_point);
    const std::string mount = "mount --bind -o ro \"$0\" \"$1\" && ";
    // The probe succeeds only if the mount works and a write through it is refused, so the test is
    // skipped where ro has no effect.
    const auto probe = run_process("/usr/bin/unshare",
                                   {"-m", "sh", "-c", mount + "! touch \"$1/x\" 2>/dev/null",
                                    package().string(), mount_point.string()},
                                   {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}, root_.path());
    if (probe.exit_status != 0)
        GTEST_SKIP() << "no read-only bind mount here: " << probe.err;
    LauncherRun run(package());
    run.set_env("PATH", "/usr/sbin:/usr/bin:/sbin:/bin");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--ovn-security", "integrity-status"},
          std::vector<std::string>{"--diagnostic", "runtime"}}) {
        // Each command makes its own mount in its own namespace, then becomes the launcher seen
        // through it. $0 is the package, $1 the mount point, and $2 and $3 are the launcher's two
        // arguments.
        const std::vector<std::string> command = {"-m",
                                                  "sh",
                                                  "-c",
                                                  mount + "exec \"$1/orvane\" \"$2\" \"$3\"",
                                                  package().string(),
                                                  mount_point.string(),
                                                  args[0],
                                                  args[1]};
        const auto result = run_process("/usr/bin/unshare", command, run.env, run.work_dir());
        SCOPED_TRACE(result.err);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.out,
                  args[0] == "--diagnostic" ? SELF_TEST_PASS_DOC + "\n" : PASS_DOC + "\n");
    }
    // Status mode does not start the application, so the record is that of the diagnostic run.
    const auto record = run.record();
    expect_clean_run(run, record);
    const auto env = env_list(record);
    // The asset folder follows the path the launcher was started by, the mount point, not the
    // folder behind it.
    EXPECT_NE(
        std::find(env.begin(), env.end(), "OVN_ASSET_DIR=" + (mount_point / "assets").string()),
        env.end());
}

TEST_F(LauncherProcessTest, NoexecTemporaryFolderFallsBackToTheUserRuntimeFolder) {
    // The temporary folder is a noexec mount in a private mount namespace,
    // where the loader could not map the application; skipped where the
    // system allows no such mount.
    if (!fs::exists("/usr/bin/unshare"))
        GTEST_SKIP() << "no unshare program";
    LauncherRun run(package());
    run.set_env("PATH", "/usr/sbin:/usr/bin:/sbin:/bin");
    const std::string mount = "mount -t tmpfs -o noexec,mode=0700 tmpfs \"$TMPDIR\" && ";
    const auto probe =
        run_process("/usr/bin/unshare", {"-m", "sh", "-c", mount + "grep -q noexec /proc/mounts"},
                    run.env, run.work_dir());
    if (probe.exit_status != 0)
        GTEST_SKIP() << "no noexec mount here: " << probe.err;
    const fs::path xdg = run.work_dir() / "xdg-runtime";
    fs::create_directory(xdg);
    fs::permissions(xdg, fs::perms::owner_all);
    const auto launch = [&](const std::vector<std::string>& args) {
        fs::remove(run.work_dir() / "record.json");  // what the last run recorded
        std::vector<std::string> command = {"-m", "sh", "-c",
                                            mount + "exec \"$0\" \"$@\"",
                                            (package() / "orvane").string()};
        command.insert(command.end(), args.begin(), args.end());
        return run_process("/usr/bin/unshare", command, run.env, run.work_dir());
    };

    run.set_env("XDG_RUNTIME_DIR", xdg.string());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--diagnostic", "runtime"}, std::vector<std::string>{}}) {
        const auto result = launch(args);
        SCOPED_TRACE(result.err);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.out, args.empty() ? "" : SELF_TEST_PASS_DOC + "\n");
        EXPECT_EQ(result.err, "");
        const auto record = run.record();
        ASSERT_FALSE(record.is_null()) << "the application did not run";
        const fs::path cwd = record.at("cwd").get<std::string>();
        // expect_clean_run would look for the run folder below the temporary folder, so its main
        // checks are repeated here for the other place.
        EXPECT_EQ(cwd.parent_path(), xdg);
        EXPECT_TRUE(cwd.filename().string().starts_with("OVN_Orvane_2445_")) << cwd;
        EXPECT_EQ(record.at("cwd_mode"), "0700");
        EXPECT_EQ(record.at("app_mode"), "0600");
        EXPECT_FALSE(fs::exists(cwd));
        EXPECT_TRUE(fs::is_empty(xdg));
    }

    // Nowhere to run from: said plainly, as a run folder that cannot be made.
    for (const std::string& value : {std::string(), (run.work_dir() / "missing").string()}) {
        // The empty value stands for no variable at all, the other for a variable that names a
        // folder which does not exist.
        if (value.empty()) {
            std::erase_if(run.env, [](const std::string& e) {
                return e.starts_with("XDG_RUNTIME_DIR=");
            });
        } else {
            run.set_env("XDG_RUNTIME_DIR", value);
        }
        const auto result = launch({"--diagnostic", "runtime"});
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  error_box_line(run.temp_dir().string() +
                                 " does not allow programs to run (mounted noexec) and "
                                 "XDG_RUNTIME_DIR names no folder that does. Set TMPDIR to a "
                                 "folder where programs may run."));
        // launch removed the record of the run before, so null means that the application was not
        // started this time.
        EXPECT_TRUE(run.record().is_null());
    }
}

TEST_F(LauncherProcessTest, ConcurrentLaunchersUseTheirOwnRunFolders) {
    LauncherRun first(package());
    LauncherRun second(package());
    // Both launchers now make their run folders in the same place and could collide over a name.
    second.set_env("TMPDIR", first.temp_dir().string());
    std::thread other([&] { second.run({}); });
    first.run({});
    other.join();
    const auto a = first.record();
    const auto b = second.record();
    expect_clean_run(first, a);
    // expect_clean_run compares with a launcher's own temporary folder, which the second no longer
    // uses.
    ASSERT_FALSE(b.is_null());
    EXPECT_EQ(fs::path(b.at("cwd").get<std::string>()).parent_path(), first.temp_dir());
    EXPECT_NE(a.at("cwd"), b.at("cwd"));
    // The shared folder holds no run folder once both have ended, so neither left its own behind.
    EXPECT_TRUE(first.run_folders_left().empty());
}

}  // namespace
}  // namespace ovn::test
