// A real package, made from this build by tools/make-package.sh (what `make
// package` runs): the real launcher, the real application and the private
// runtime that ldd finds for it, run as a user would.
#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "tests/launcher/package_fixture.h"

namespace ovn::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string PASS_DOC = R"({"message":"Signed integrity verification PASS","ok":true})";
const std::string SELF_TEST_PASS_DOC =
    R"({"message":"64-bit runtime, Qt, MuPDF and bundled application PASS","ok":true})";

std::string failure_doc(const std::string& message) {
    return R"({"message":")" + message + R"(","ok":false})" + "\n";
}

// A mount namespace of our own, where a folder can be hidden or remounted
// for one run; skipped where the system allows none.
bool private_mounts_available(std::string& why) {
    if (!fs::exists("/usr/bin/unshare")) {
        why = "no unshare program";
        return false;
    }
    TempDir probe;
    const auto r = run_process("/usr/bin/unshare",
                               {"-m", "sh", "-c", "mount -t tmpfs tmpfs \"$0\"",
                                probe.path().string()},
                               {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}, probe.path());
    why = r.err;
    return r.exit_status == 0;
}

class RealPackage : public testing::Test {
protected:
    static void SetUpTestSuite() {
#if defined(OVN_REAL_APP)
        if (std::string(OVN_DEV_PRIVATE_KEY).empty())
            return;  // packages of this build need the maker's private key
        root_ = new TempDir;
        const auto made = run_process("/bin/bash",
                                      {OVN_SOURCE_ROOT "/tools/make-package.sh", OVN_BUILD_DIR,
                                       package().string()},
                                      {"PATH=/usr/bin:/bin"}, root_->path());
        made_ = made.exit_status == 0;
        make_log_ = made.out + made.err;
#endif
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override {
#if !defined(OVN_REAL_APP)
        GTEST_SKIP() << "the application is not built (ORVANE_BUILD_GUI is off)";
#endif
        if (root_ == nullptr)
            GTEST_SKIP() << "this build signs packages with a key it does not hold";
        ASSERT_TRUE(made_) << make_log_;
    }
    static fs::path package() { return root_->path() / "package"; }
    static fs::path launcher() { return package() / "orvane"; }

    // The launcher run with what a desktop session would give it, shown
    // nowhere: Qt's offscreen platform, the data folder in the test's folder.
    static void desktop_like(LauncherRun& run) {
        run.set_env("QT_QPA_PLATFORM", "offscreen");
        run.set_env("PROGRAMDATA", (run.work_dir() / "ProgramData").string());
    }

    static inline TempDir* root_ = nullptr;
    static inline bool made_ = false;
    static inline std::string make_log_;
};

// A launcher started without waiting for it.
class StartedLauncher {
public:
    StartedLauncher(const fs::path& program, const LauncherRun& run) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, err_path().c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&fa, run.work_dir().c_str());
        std::string name = program.string();
        char* argv[] = {name.data(), nullptr};
        std::vector<std::string> env = run.env;
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, name.c_str(), &fa, nullptr, argv, envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    // A launcher still running is asked to end (it passes that on to the
    // application), then killed.
    ~StartedLauncher() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 200 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(50ms);
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    StartedLauncher(const StartedLauncher&) = delete;
    StartedLauncher& operator=(const StartedLauncher&) = delete;

    bool running() const {
        return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0;
    }
    // Sends `sig` and waits for the launcher's exit status (-1: it did not
    // end normally).
    int stop(int sig) {
        ::kill(pid_, sig);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string err() const { return read_file(err_path()); }

private:
    fs::path err_path() const { return capture_.path() / "err"; }
    TempDir capture_;
    pid_t pid_ = -1;
};

TEST_F(RealPackage, ChecksSelfTestsStartsAndCleansUp) {
    LauncherRun run(package());
    desktop_like(run);

    const auto status = run.run({"--ovn-security", "integrity-status"});
    EXPECT_EQ(status.exit_status, 0);
    EXPECT_EQ(status.out, PASS_DOC + "\n");
    EXPECT_EQ(status.err, "");
    const auto cli = run_process(OVN_CLI, {"package", "verify", package().string()}, run.env,
                                 run.work_dir());
    EXPECT_EQ(cli.exit_status, 0);
    EXPECT_EQ(cli.out, PASS_DOC + "\n");

    const auto diagnostic = run.run({"--diagnostic", "runtime"});
    EXPECT_EQ(diagnostic.exit_status, 0);
    EXPECT_EQ(diagnostic.out, SELF_TEST_PASS_DOC + "\n");
    EXPECT_EQ(diagnostic.err, "");
    EXPECT_TRUE(run.run_folders_left().empty());

    // The application itself: it makes its data folder, runs in its run
    // folder, and the run folder goes when the session ends it.
    StartedLauncher started(launcher(), run);
    const fs::path data = run.work_dir() / "ProgramData/OVN/Orvane Suite/Data/signatures";
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (started.running() && (!fs::exists(data) || run.run_folders_left().empty()) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(fs::exists(data)) << started.err();
    const auto folders = run.run_folders_left();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(fs::exists(folders[0] / "orvane-app"));
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(started.running()) << "the application ended by itself: " << started.err();
    EXPECT_EQ(started.stop(SIGTERM), 0);
    EXPECT_FALSE(fs::exists(folders[0]));
    EXPECT_TRUE(run.run_folders_left().empty());
}

TEST_F(RealPackage, LibraryDroppedWhereTheLoaderOrQtLooksFailsTheCheck) {
    // Each place is searched before runtime/ itself (the loader) or scanned
    // for plugins (Qt); the dropped file is a real library of the package.
    const fs::path runtime = package() / "runtime";
    fs::path library;
    for (const auto& entry : fs::directory_iterator(runtime)) {
        if (entry.path().filename().string().starts_with("libz.so"))
            library = entry.path();
    }
    ASSERT_FALSE(library.empty()) << "no libz in the runtime";
    const std::vector<std::string> places = {
        "runtime/x86_64/" + library.filename().string(),
        "runtime/glibc-hwcaps/x86-64-v3/" + library.filename().string(),
        "runtime/tls/" + library.filename().string(),
        "runtime/plugins/imageformats/libqextra.so",
        "runtime/platforms/libqextra.so",
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place);
        fs::create_directories((package() / place).parent_path());
        fs::copy_file(library, package() / place);
        LauncherRun run(package());
        desktop_like(run);
        const std::string failure = "File not listed in integrity manifest: " + place;
        const auto status = run.run({"--ovn-security", "integrity-status"});
        EXPECT_EQ(status.exit_status, 1);
        EXPECT_EQ(status.out, failure_doc(failure));
        const auto cli = run_process(OVN_CLI, {"package", "verify", package().string()}, run.env,
                                     run.work_dir());
        EXPECT_EQ(cli.exit_status, 1);
        EXPECT_EQ(cli.out, failure_doc(failure));
        // The self-test ends by itself should the check let it through.
        const auto diagnostic = run.run({"--diagnostic", "runtime"});
        EXPECT_EQ(diagnostic.exit_status, 1);
        EXPECT_EQ(diagnostic.out, failure_doc(failure));
        EXPECT_TRUE(run.run_folders_left().empty());
        fs::remove(package() / place);
    }
    // Gone again, the package passes.
    LauncherRun run(package());
    EXPECT_EQ(run.run({"--ovn-security", "integrity-status"}).out, PASS_DOC + "\n");
}

TEST_F(RealPackage, IconsAreReadWithoutQtOnTheMachine) {
    // Qt's own plugin folder on this machine is hidden for the run, as on a
    // machine without Qt 6: the .ico reader must come from the package.
    ASSERT_TRUE(fs::exists(package() / "runtime/plugins/imageformats/libqico.so"));
    std::string why;
    if (!private_mounts_available(why))
        GTEST_SKIP() << "no private mounts here: " << why;
    LauncherRun run(package());
    desktop_like(run);
    run.set_env("PATH", "/usr/sbin:/usr/bin:/sbin:/bin");
    const auto result = run_process("/usr/bin/unshare",
                                    {"-m", "sh", "-c",
                                     "mount -t tmpfs tmpfs \"$1\" && exec \"$0\" --diagnostic runtime",
                                     launcher().string(), OVN_QT_PLUGIN_DIR},
                                    run.env, run.work_dir());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, SELF_TEST_PASS_DOC + "\n") << result.err;
    EXPECT_TRUE(run.run_folders_left().empty());
}

TEST_F(RealPackage, RunsWhenTheTemporaryFolderIsMountedNoexec) {
    std::string why;
    if (!private_mounts_available(why))
        GTEST_SKIP() << "no private mounts here: " << why;
    LauncherRun run(package());
    desktop_like(run);
    run.set_env("PATH", "/usr/sbin:/usr/bin:/sbin:/bin");
    const fs::path xdg = run.work_dir() / "xdg-runtime";
    fs::create_directory(xdg);
    fs::permissions(xdg, fs::perms::owner_all);
    run.set_env("XDG_RUNTIME_DIR", xdg.string());
    const auto result = run_process(
        "/usr/bin/unshare",
        {"-m", "sh", "-c",
         "mount -t tmpfs -o noexec tmpfs \"$TMPDIR\" && exec \"$0\" --diagnostic runtime",
         launcher().string()},
        run.env, run.work_dir());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, SELF_TEST_PASS_DOC + "\n") << result.err;
    EXPECT_TRUE(fs::is_empty(xdg));
}

}  // namespace
}  // namespace ovn::test
