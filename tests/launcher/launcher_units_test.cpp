// Option values, the status document's bytes, the Base64 decoder and the
// environment replacement rule.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "launcher/base64.h"
#include "launcher/environment.h"
#include "launcher/launcher.h"
#include "launcher/options.h"
#include "launcher/platform.h"
#include "launcher/status_document.h"

namespace ovn::launcher {
namespace {

// The value is whatever token follows the first matching name that has one after it. A token used
// as a value is still examined as a name: with --out --diagnostic runtime, out is "--diagnostic"
// and diagnostic is "runtime". An empty token counts as a value, so a later --diagnostic cannot
// replace it.
TEST(OptionValue, FollowsTheFirstOccurrenceThatHasAnArgumentAfterIt) {
    struct Case {
        std::vector<std::string> args;
        std::string out, diagnostic, security;
    };
    const std::vector<Case> cases = {
        {{}, "", "", ""},
        {{"--out"}, "", "", ""},
        {{"--out", "a.json"}, "a.json", "", ""},
        {{"--out", "a", "--out", "b"}, "a", "", ""},
        {{"--out", "--diagnostic", "runtime"}, "--diagnostic", "runtime", ""},
        {{"--diagnostic", ""}, "", "", ""},
        {{"--diagnostic", "", "--diagnostic", "runtime"}, "", "", ""},
        {{"--OUT", "x", "-out", "y", "--out=z"}, "", "", ""},
        {{"x", "--ovn-security", "integrity-status", "--diagnostic"}, "", "", "integrity-status"},
        {{"--ovn-security", "--out", "f"}, "f", "", "--out"},
    };
    for (const auto& c : cases) {
        const auto o = parse_launcher_options(c.args);
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.diagnostic, c.diagnostic);
        EXPECT_EQ(o.security, c.security);
    }
}

TEST(StatusDocument, IsCompactWithMessageFirstAndTheRequiredEscapes) {
    struct Case {
        bool ok;
        std::string message, expected;
    };
    const std::vector<Case> cases = {
        {true, "Signed integrity verification PASS",
         R"({"message":"Signed integrity verification PASS","ok":true})"},
        {false, "Unknown security action", R"({"message":"Unknown security action","ok":false})"},
        {false, "<a href=\"x\">&amp;</a>",
         R"({"message":"\u003ca href=\"x\"\u003e\u0026amp;\u003c/a\u003e","ok":false})"},
        {false, "line\u2028para\u2029end", R"({"message":"line\u2028para\u2029end","ok":false})"},
        {false, "tab\tnl\ncr\rbs\\ctl\x01",
         R"({"message":"tab\tnl\ncr\rbs\\ctl\u0001","ok":false})"},
        {false, "caf\xc3\xa9 \xe0\xa4\xae \xf0\x9f\x98\x80",
         "{\"message\":\"caf\xc3\xa9 \xe0\xa4\xae \xf0\x9f\x98\x80\",\"ok\":false}"},
        // Each byte that is not valid UTF-8 becomes one replacement character.
        {false,
         "a\xff"
         "b\xc3",
         R"({"message":"a\ufffdb\ufffd","ok":false})"},
        {false, "\xed\xa0\x80", R"({"message":"\ufffd\ufffd\ufffd","ok":false})"},
        {false, "\xc0\xaf", R"({"message":"\ufffd\ufffd","ok":false})"},
        {false, std::string("nul\0x", 5), R"({"message":"nul\u0000x","ok":false})"},
        {false, "", R"({"message":"","ok":false})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(status_document(c.ok, c.message), c.expected);
    }
}

TEST(Base64, DecodesStandardTextAndSkipsLineBreaks) {
    struct Case {
        std::string text, decoded;
    };
    // The row with line breaks is QUJDRA== broken up inside its groups and even between the two
    // padding characters, so a decoder cannot treat each line as complete groups.
    const std::vector<Case> cases = {
        {"", ""},
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"QUJDRA==", "ABCD"},
        {"QU\r\nJD\nRA=\r\n=\n", "ABCD"},
        {"+/8=", "\xfb\xff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_base64(c.text), c.decoded) << c.text;
    for (std::string data : {"", "x", "xy", "xyz", "\x00\xff\x10\x80 binary"}) {
        EXPECT_EQ(decode_base64(encode_base64(data)), data);
    }
}

TEST(Base64, ReportsTheOffsetOfTheFirstBadCharacter) {
    struct Case {
        std::string text;
        size_t offset;
    };
    // Offsets count skipped line breaks too: in "QQ==\nx" the bad byte is 5. A group cut short is
    // reported at its first character, so QUJDQQ gives 4, but a missing second padding character
    // is reported at the end of the input, so QQ= gives 3.
    const std::vector<Case> cases = {
        {"QUJD!", 4},    {"QU JD", 2},   {"QUJ-", 3},     {"QQ", 0},         {"QUJDQQ", 4},
        {"QUJDQ", 4},    {"=QUJ", 0},    {"Q===", 1},     {"QQ=", 3},        {"QQ=A", 2},
        {"QUI=QUJD", 4}, {"QQ==\nx", 5}, {"QUJD_A==", 4}, {"QUJD\tQQ==", 4},
    };
    for (const auto& c : cases) {
        try {
            decode_base64(c.text);
            // Getting here means bad text was accepted; the failure is recorded and the remaining
            // rows still run.
            ADD_FAILURE() << "decoded " << c.text;
        } catch (const Base64Error& e) {
            EXPECT_EQ(e.offset(), c.offset) << c.text;
            EXPECT_EQ(std::string(e.what()),
                      "illegal base64 data at input byte " + std::to_string(c.offset));
        }
    }
}

TEST(Environment, LauncherVariablesReplaceInheritedOnesWhateverTheirCase) {
    const std::vector<std::string> inherited = {
        "PATH=/usr/bin", "ovn_asset_dir=/elsewhere", "Ovn_Low_Ram_Mode=0",
        "=C:=C:\\work",  "LD_LIBRARY_PATH=/opt/lib", "ld_library_pathx=keep",
        "HOME=/h",       "OVN_ASSET_DIR=/second",    "NOVALUE"};
    const std::vector<EnvironmentVariable> variables = {{"OVN_LOW_RAM_MODE", "1"},
                                                        {"OVN_ASSET_DIR", "/pkg/assets"},
                                                        {"LD_LIBRARY_PATH", "/pkg/runtime"}};
    // Names are compared whole and without regard to case: both spellings of OVN_ASSET_DIR go,
    // while ld_library_pathx stays because of its extra letter. Kept entries hold their order and
    // the launcher's variables follow in the order given, so nine inherited entries lose four and
    // gain three, making eight.
    const std::vector<std::string> expected = {"PATH=/usr/bin",
                                               "=C:=C:\\work",
                                               "ld_library_pathx=keep",
                                               "HOME=/h",
                                               "NOVALUE",
                                               "OVN_LOW_RAM_MODE=1",
                                               "OVN_ASSET_DIR=/pkg/assets",
                                               "LD_LIBRARY_PATH=/pkg/runtime"};
    EXPECT_EQ(build_environment(inherited, variables), expected);
}

// Runs show_error_box with standard error going to a file and no desktop
// session, and returns what it wrote.
std::string error_box_output(std::string_view text) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ovn_box_" + std::to_string(::getpid())))
            .string();
    std::fflush(stderr);
    // Descriptor 2 itself is redirected, so output is caught whether or not it goes through the
    // stderr stream. This duplicate is what lets the real standard error be put back.
    const int saved = ::dup(2);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
    // Only variables that were set are recorded, so an absent one stays absent afterwards. Values
    // are copied before unsetenv, as the pointer from getenv may not stay valid.
    std::vector<std::pair<std::string, std::string>> saved_env;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const char* value = std::getenv(name))
            saved_env.emplace_back(name, value);
        ::unsetenv(name);
    }
    show_error_box("Title v1", text);
    for (const auto& [name, value] : saved_env)
        ::setenv(name.c_str(), value.c_str(), 1);
    ::dup2(saved, 2);
    ::close(saved);
    std::ifstream in(path);
    std::stringstream out;
    out << in.rdbuf();
    std::filesystem::remove(path);
    return out.str();
}

TEST(ErrorBox, TitleIsTheApplicationTitleAndVersion) {
    // The version is spelled out, so a new version needs this line changed too.
    EXPECT_EQ(error_box_title(), "Orvane By OVN v2.4.48");
}

TEST(ErrorBox, ShowsTheTextOrNothingWhenItHoldsANul) {
    EXPECT_EQ(error_box_output("Application stopped: exit status 1"),
              "Title v1: Application stopped: exit status 1\n");
    EXPECT_EQ(error_box_output("two\nlines"), "Title v1: two\nlines\n");
    // The length 8 keeps the NUL and the letters after it in the view. The whole text is dropped,
    // not cut at the NUL, while the title, colon and newline remain.
    EXPECT_EQ(error_box_output(std::string_view("bad\0text", 8)), "Title v1: \n");
}

}  // namespace
}  // namespace ovn::launcher
