// The package check on real package folders, called in-process.
#include <algorithm>

#include <gtest/gtest.h>

#include "launcher/integrity.h"
#include "launcher/base64.h"
#include "launcher/crypto.h"
#include "tests/launcher/package_fixture.h"
#include "tools/package_signing.h"

namespace ovn::test {
namespace {

namespace fs = std::filesystem;

// Files below a runtime folder have to be listed, so a manifest without this entry fails the
// check.
constexpr const char* RUNTIME_LOADER = "runtime/ld-linux-x86-64.so.2";

// Every test starts with a freshly signed package and the public half of the key that signed it.
// The check takes that key as an argument, so a test can also pass a wrong one without building
// another launcher.
class IntegrityTest : public testing::Test {
protected:
    void SetUp() override {
        make_package(dir());
        key_ = packaging::public_key_of(test_private_key());
    }
    const fs::path& dir() const { return tmp_.path(); }
    launcher::IntegrityResult check(const std::string& launcher_name = "orvane") const {
        return launcher::verify_integrity(dir(), launcher_name, key_);
    }
    std::string digest(const std::string& relative) const {
        return launcher::sha256_file_hex(dir() / relative);
    }
    // A manifest listing the package's required files and its runtime, plus
    // `extra` entries.
    std::string manifest_with(const nlohmann::ordered_json& extra) const {
        // Digests are taken from the files as they are at this moment, so a test that wants a
        // mismatch damages the file after this call. An extra entry with one of these names
        // replaces it.
        nlohmann::ordered_json files = {{"orvane", digest("orvane")},
                                        {"build.txt", digest("build.txt")},
                                        {RUNTIME_LOADER, digest(RUNTIME_LOADER)}};
        for (const auto& [name, value] : extra.items())
            files[name] = value;
        return nlohmann::ordered_json{{"files", files}}.dump();
    }
    void expect_failure(const std::string& text) const {
        const auto result = check();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, text);
    }

    TempDir tmp_;
    std::string key_;
};

TEST_F(IntegrityTest, FreshlySignedPackagePasses) {
    const auto result = check();
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.message, "");
}

TEST_F(IntegrityTest, MissingCheckFilesGiveTheSystemTextWithTheFullPath) {
    for (const char* name : {"integrity_manifest.json", "integrity_manifest.sig"}) {
        // A new package each round puts back the file removed in the round before, so exactly one
        // is missing.
        make_package(dir());
        fs::remove(dir() / name);
        SCOPED_TRACE(name);
        expect_failure("open " + (dir() / name).string() + ": No such file or directory");
    }
}

TEST_F(IntegrityTest, SignatureTextIsDecodedAsBase64) {
    const std::string signature =
        packaging::sign_bytes(test_private_key(), read_file(dir() / "integrity_manifest.json"));
    const std::string b64 = launcher::encode_base64(signature);
    struct Case {
        std::string text;
        std::string failure;  // empty: passes
    };
    std::string wrapped;
    for (size_t i = 0; i < b64.size(); i += 20)
        wrapped += b64.substr(i, 20) + "\r\n";
    // The 64 signature bytes make 88 characters of Base64. Blanks around the text and line breaks
    // inside it are skipped, but a space inside is an error at its own offset, 10. Without its two
    // padding characters the text has 86, so the last group, which starts at 84, is incomplete. An
    // empty text decodes without error to no bytes and fails later, on the signature, like 63, 65
    // or 64 wrong bytes.
    const std::vector<Case> cases = {
        {b64, ""},
        {b64 + "\n", ""},
        {"  \t" + b64 + "\r\n\n ", ""},
        {wrapped, ""},
        {b64.substr(0, 10) + "\n\n" + b64.substr(10), ""},
        {b64.substr(0, 10) + " " + b64.substr(10), "illegal base64 data at input byte 10"},
        {"!" + b64, "illegal base64 data at input byte 0"},
        {b64.substr(0, b64.size() - 2), "illegal base64 data at input byte 84"},
        {"", "Package signature is invalid"},
        {launcher::encode_base64(signature.substr(0, 63)), "Package signature is invalid"},
        {launcher::encode_base64(signature + "x"), "Package signature is invalid"},
        {launcher::encode_base64(std::string(64, '\0')), "Package signature is invalid"},
    };
    for (const auto& c : cases) {
        write_file(dir() / "integrity_manifest.sig", c.text);
        const auto result = check();
        SCOPED_TRACE(c.text);
        EXPECT_EQ(result.ok, c.failure.empty());
        EXPECT_EQ(result.message, c.failure);
    }
}

TEST_F(IntegrityTest, AnyChangeToTheSignedBytesFailsBeforeTheJsonIsRead) {
    const std::string manifest = read_file(dir() / "integrity_manifest.json");
    // One added line end, a byte order mark, a cut, other text and nothing at all give the same
    // message. The last three could not be read as JSON, so getting the signature text for them
    // shows that the signature is checked first.
    const std::vector<std::string> changed = {manifest + "\n", "\xef\xbb\xbf" + manifest,
                                              manifest.substr(0, manifest.size() / 2),
                                              "not json at all", std::string()};
    for (const auto& text : changed) {
        write_file(dir() / "integrity_manifest.json", text);
        expect_failure("Package signature is invalid");
    }
    // With the signed manifest back in place, the unrelated key is the only thing left that can
    // fail.
    write_file(dir() / "integrity_manifest.json", manifest);
    EXPECT_FALSE(
        launcher::verify_integrity(dir(), "orvane", packaging::generate_key_pair().public_raw).ok);
}

TEST_F(IntegrityTest, CarriedKeyOfTheWrongSizeIsAnInvalidSignature) {
    // One byte short, one byte long and empty: a wrong size ends in the ordinary failure, not in
    // an exception or a message of its own.
    for (const std::string& key : {key_.substr(0, 31), key_ + "x", std::string()}) {
        const auto result = launcher::verify_integrity(dir(), "orvane", key);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, "Package signature is invalid");
    }
}

TEST_F(IntegrityTest, SignedManifestThatIsNotJsonGivesTheReadersText) {
    // write_signed_manifest signs whatever text it gets, so these pass the signature and reach the
    // JSON reader. Some are not JSON, others are JSON of the wrong shape, such as a number where a
    // digest belongs; the wording is the library's, so only its common prefix is compared.
    for (const std::string text : {"{\"files\": {", "[1, 2]", "{\"files\": {\"orvane\": 5}}",
                                   "{\"files\": [\"orvane\"]}", "", "\"text\""}) {
        write_signed_manifest(dir(), text);
        const auto result = check();
        SCOPED_TRACE(text);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.message.find("[json.exception."), std::string::npos) << result.message;
    }
}

TEST_F(IntegrityTest, RequiredEntriesAreTheLauncherThenTheBuildStamp) {
    struct Case {
        std::string manifest;
        std::string launcher_name;
        std::string failure;
    };
    const std::string good = manifest_with({});
    // An empty, null or absent "files" counts as a list without entries, and the launcher, looked
    // up first, is then the one reported missing. File names keep their letter case: "Orvane" does
    // not find "orvane". The additional member "version" is ignored.
    const std::vector<Case> cases = {
        {good, "orvane", ""},
        {good, "orvane (1)", "Missing integrity entry: orvane (1)"},
        {good, "Orvane", "Missing integrity entry: Orvane"},
        {R"({"files": {}})", "orvane", "Missing integrity entry: orvane"},
        {R"({"files": null})", "orvane", "Missing integrity entry: orvane"},
        {R"({"other": 1})", "orvane", "Missing integrity entry: orvane"},
        {"{\"files\": {\"orvane\": \"" + digest("orvane") + "\"}}", "orvane",
         "Missing integrity entry: build.txt"},
        // The member name "files" is matched without regard to letter case.
        {"{\"FiLeS\": {\"orvane\": \"" + digest("orvane") + "\", \"build.txt\": \"" +
             digest("build.txt") + "\", \"" + RUNTIME_LOADER + "\": \"" + digest(RUNTIME_LOADER) +
             "\"}, \"version\": 3}",
         "orvane", ""},
    };
    for (const auto& c : cases) {
        write_signed_manifest(dir(), c.manifest);
        const auto result = check(c.launcher_name);
        SCOPED_TRACE(c.manifest + " / " + c.launcher_name);
        EXPECT_EQ(result.ok, c.failure.empty());
        EXPECT_EQ(result.message, c.failure);
    }
}

TEST_F(IntegrityTest, EntryPathsAreReadBelowThePackageFolder) {
    const std::string logo = digest("assets/logo_header.png");
    struct Case {
        std::string name;
        std::string failure;
    };
    // Both kinds of slash separate, one leading slash is dropped, and ".." may go up as long as it
    // stays inside the package. assets/../../x goes into assets, back to the package and then
    // above it, so it is refused, as are drive letters and paths that start with two slashes. Each
    // entry carries the logo's digest, so a passing name must have led to the logo.
    const std::vector<Case> cases = {
        {"assets/logo_header.png", ""},
        {"assets\\logo_header.png", ""},
        {"./assets/./logo_header.png", ""},
        {"assets/../assets/logo_header.png", ""},
        {"\\assets\\logo_header.png", ""},
        {"/assets/logo_header.png", ""},
        {"assets//logo_header.png", ""},
        {"C:/x", "Invalid manifest path"},
        {"c:\\x", "Invalid manifest path"},
        {"//server/share/x", "Invalid manifest path"},
        {"\\\\server\\x", "Invalid manifest path"},
        {"..", "Invalid manifest path"},
        {"../x", "Invalid manifest path"},
        {"..\\x", "Invalid manifest path"},
        {"assets/../../x", "Invalid manifest path"},
    };
    for (const auto& c : cases) {
        write_signed_manifest(dir(), manifest_with({{c.name, logo}}));
        const auto result = check();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(result.ok, c.failure.empty());
        EXPECT_EQ(result.message, c.failure);
    }
}

TEST_F(IntegrityTest, DigestsCompareWithoutLetterCase) {
    std::string upper = digest("assets/logo_header.png");
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    write_signed_manifest(dir(), manifest_with({{"assets/logo_header.png", upper}}));
    EXPECT_TRUE(check().ok);
}

TEST_F(IntegrityTest, DamagedMissingOrUnreadableListedFilesFail) {
    // The undamaged state has to pass first, or the failures below could have another cause. From
    // here on the manifest stays as it is and only the logo on disk changes.
    write_signed_manifest(
        dir(),
        manifest_with({{"assets/logo_header.png", digest("assets/logo_header.png")},
                       {"runtime\\ld-linux-x86-64.so.2", digest("runtime/ld-linux-x86-64.so.2")}}));
    EXPECT_TRUE(check().ok);

    write_file(dir() / "assets/logo_header.png", read_file(dir() / "assets/logo_header.png") + "!");
    expect_failure("File integrity failed: assets/logo_header.png");

    fs::remove(dir() / "assets/logo_header.png");
    expect_failure("open " + (dir() / "assets/logo_header.png").string() +
                   ": No such file or directory");

    // A folder can be opened but not read, so the message starts with "read" here and with "open"
    // for the missing file.
    fs::create_directory(dir() / "assets/logo_header.png");
    expect_failure("read " + (dir() / "assets/logo_header.png").string() + ": Is a directory");
}

TEST_F(IntegrityTest, NameInTheFailureIsTheMemberAsWritten) {
    // The loader is listed twice, with its true digest under the plain name and a wrong one under
    // the backslash name. The message repeats the second name unchanged, not the path it was
    // turned into.
    write_signed_manifest(dir(),
                          manifest_with({{"runtime\\ld-linux-x86-64.so.2", std::string(64, '0')}}));
    expect_failure("File integrity failed: runtime\\ld-linux-x86-64.so.2");
}

TEST_F(IntegrityTest, WithTwoDamagedFilesEitherMayBeNamed) {
    write_file(dir() / "build.txt", "changed\n");
    write_file(dir() / "assets/logo_header.png", "changed\n");
    const auto result = check();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message == "File integrity failed: build.txt" ||
                result.message == "File integrity failed: assets/logo_header.png")
        << result.message;
}

TEST_F(IntegrityTest, UnlistedFilesAreNotRead) {
    // Outside the runtime folders an extra file does not fail the check; inside them it would, as
    // the next test shows.
    write_file(dir() / "assets/extra.bin", "anything");
    EXPECT_TRUE(check().ok);
}

// The loader searches sub-folders of the runtime before the runtime itself,
// and Qt scans the plugin folders: nothing may sit there unsigned.
TEST_F(IntegrityTest, UnlistedFileBelowARuntimeFolderFailsWithItsName) {
    // The last name lies in the second runtime place, which is checked even while the first one
    // exists.
    const std::vector<std::string> dropped = {
        "runtime/x86_64/libz.so.1",
        "runtime/glibc-hwcaps/x86-64-v3/libz.so.1",
        "runtime/tls/libc.so.6",
        "runtime/libextra.so",
        "runtime/plugins/imageformats/libqextra.so",
        "runtime_build_x86/libz.so.1",
    };
    for (const auto& name : dropped) {
        SCOPED_TRACE(name);
        make_package(dir());
        write_file(dir() / name, "not the signed library");
        expect_failure("File not listed in integrity manifest: " + name);
        // Listed in a newly signed manifest, the same file passes.
        sign_package(dir());
        EXPECT_TRUE(check().ok) << check().message;
        // Removing the top folder, "runtime" or "runtime_build_x86", keeps the dropped file out of
        // the next round, where a new signature could list it.
        fs::remove_all(dir() / fs::path(name).begin()->string());
    }
}

TEST_F(IntegrityTest, LinkBelowTheRuntimeIsCheckedAsItselfNeverFollowed) {
    fs::create_directories(dir() / "outside");
    write_file(dir() / "outside/libz.so.1", "planted");
    fs::create_directory_symlink(dir() / "outside", dir() / "runtime/x86_64");
    // The name is that of the link and not runtime/x86_64/libz.so.1, so the folder behind it was
    // not entered.
    expect_failure("File not listed in integrity manifest: runtime/x86_64");
    // The first link goes, or it could be reported again in place of the second.
    fs::remove(dir() / "runtime/x86_64");
    fs::create_symlink(dir() / "outside/libz.so.1", dir() / "runtime/libz.so.1");
    expect_failure("File not listed in integrity manifest: runtime/libz.so.1");
}

TEST_F(IntegrityTest, RuntimeEntriesMatchWhateverTheirSeparators) {
    fs::create_directories(dir() / "runtime/glibc-hwcaps/x86-64-v3");  // empty folders are fine
    for (const std::string name : {"runtime\\ld-linux-x86-64.so.2",
                                   "./runtime/./ld-linux-x86-64.so.2",
                                   "runtime/plugins/../ld-linux-x86-64.so.2"}) {
        SCOPED_TRACE(name);
        // Built by hand because manifest_with would also list the loader under its plain name, and
        // the odd spelling would not be put to the test.
        nlohmann::ordered_json files = {{"orvane", digest("orvane")},
                                        {"build.txt", digest("build.txt")},
                                        {name, digest(RUNTIME_LOADER)}};
        write_signed_manifest(dir(), nlohmann::ordered_json{{"files", files}}.dump());
        EXPECT_TRUE(check().ok) << check().message;
    }
    // Not listed at all, the runtime's own loader fails too.
    write_signed_manifest(dir(), nlohmann::ordered_json{{"files",
                                                         {{"orvane", digest("orvane")},
                                                          {"build.txt", digest("build.txt")}}}}
                                     .dump());
    expect_failure(std::string("File not listed in integrity manifest: ") + RUNTIME_LOADER);
}

}  // namespace
}  // namespace ovn::test
