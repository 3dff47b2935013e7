// "orvane-cli package verify DIR" answers exactly as the launcher's status mode.
#include <gtest/gtest.h>

#include "tests/launcher/package_fixture.h"

namespace ovn::test {
namespace {

namespace fs = std::filesystem;

TEST(CliPackageVerify, ReportsTheSameAsTheLaunchersStatusMode) {
    // The real launcher accepts packages signed with the key it was built for, so the test needs
    // the matching private key; an empty path means there is none to sign with.
    const std::string dev_key_path = OVN_DEV_PRIVATE_KEY;
    if (dev_key_path.empty())
        GTEST_SKIP() << "built with a release package key";
    const std::string dev_key = read_file(dev_key_path);
    TempDir root;
    const fs::path dir = root.path() / "package";
    PackageOptions options;
    options.launcher_program = OVN_REAL_LAUNCHER;
    options.private_key = dev_key;

    // Each change runs on a package that has just been built and signed. sign_package without a
    // key signs with a different one from dev_key, so that state has a well-formed but wrong
    // signature.
    const std::vector<std::pair<std::string, std::function<void()>>> states = {
        {"intact", [] {}},
        {"damaged asset", [&] { write_file(dir / "assets/logo_header.png", "x"); }},
        {"no signature", [&] { fs::remove(dir / "integrity_manifest.sig"); }},
        {"bad Base64", [&] { write_file(dir / "integrity_manifest.sig", "@@@@"); }},
        {"signed by another key", [&] { sign_package(dir); }},
        {"no build stamp listed",
         [&] {
             // Signing again after the removal gives a valid signature over a manifest without the
             // stamp, so the failure comes from the missing entry.
             fs::remove(dir / "build.txt");
             sign_package(dir, dev_key);
         }},
    };
    int failures_seen = 0;
    for (const auto& [name, change] : states) {
        SCOPED_TRACE(name);
        // Start over from an intact package, or the damage of one state would still be there in
        // the next.
        fs::remove_all(dir);
        make_package(dir, options);
        change();
        LauncherRun launcher(dir);
        const auto expected = launcher.run({"--ovn-security", "integrity-status"});
        const auto cli = run_process(OVN_CLI, {"package", "verify", dir.string()}, launcher.env,
                                     launcher.work_dir());
        EXPECT_EQ(cli.out, expected.out);
        EXPECT_EQ(cli.exit_status, expected.exit_status);
        EXPECT_NE(expected.out, "");
        // An exit status is 0 or 1 here, so the sum counts the failing states: five of the six,
        // all but "intact".
        failures_seen += expected.exit_status;
    }
    EXPECT_EQ(failures_seen, 5);
}

TEST(CliPackageVerify, NamesTheLauncherToLookFor) {
    const std::string dev_key_path = OVN_DEV_PRIVATE_KEY;
    if (dev_key_path.empty())
        GTEST_SKIP() << "built with a release package key";
    TempDir root;
    PackageOptions options;
    options.launcher_program = OVN_REAL_LAUNCHER;
    options.launcher_name = "orvane.bin";
    options.private_key = read_file(dev_key_path);
    make_package(root.path(), options);
    // Without a launcher name after the folder the command looks for "orvane", which this package
    // does not list.
    const auto by_default =
        run_process(OVN_CLI, {"package", "verify", root.path().string()}, {}, root.path());
    EXPECT_EQ(by_default.out, "{\"message\":\"Missing integrity entry: orvane\",\"ok\":false}\n");
    EXPECT_EQ(by_default.exit_status, 1);
    const auto named = run_process(
        OVN_CLI, {"package", "verify", root.path().string(), "orvane.bin"}, {}, root.path());
    EXPECT_EQ(named.out, "{\"message\":\"Signed integrity verification PASS\",\"ok\":true}\n");
    EXPECT_EQ(named.exit_status, 0);
}

}  // namespace
}  // namespace ovn::test
