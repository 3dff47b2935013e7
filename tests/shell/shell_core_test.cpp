/*
 * Checks the application's shell layer: window sizing, version parsing, the update check, support
 * text, links, start-up folders and the environment passed on to other programs. Pure functions
 * are mostly driven by tables of inputs and expected results, with SCOPED_TRACE or a streamed
 * value naming the failing row. The update checks go from settings_for through check_for_update to
 * short-lived servers on this machine, so the reply, status, delay and redirects are under the
 * test's control. The start-up tests change variables of the whole process and rely on EnvGuard to
 * put them back for the tests that follow.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/shell/self_test.h"
#include "app/shell/shell_settings.h"
#include "app/shell/startup.h"
#include "app/shell/support_info.h"
#include "app/shell/update_check.h"
#include "app/shell/window_rules.h"
#include "loopback_server.h"
#include "tls_loopback.h"

namespace ovn::shell {
namespace {

using std::chrono::milliseconds;

TEST(WindowRules, ResponsiveSizeFollowsTheScreen) {
    struct Case {
        int sw, sh;
        WindowGeometry want;
    };
    // The expected width is the screen less 36 and the height the screen less 86, held between
    // 1040 x 680 and 1460 x 920. So 1366 x 768 gives 1330 x 682, while 1024 x 700 would give 988 x
    // 614 and is raised to 1040 x 680. The window is centred across, (1920 - 1460) / 2 = 230, but
    // x stops at 0 where centring would be negative: (1024 - 1040) / 2 = -8. An unknown 0 x 0
    // screen gets the smallest size.
    const Case cases[] = {
        {1366, 768, {18, 12, 1330, 682}},   {800, 600, {0, 10, 1040, 680}},
        {1920, 1080, {230, 12, 1460, 920}},  // capped at the largest size
        {1024, 700, {0, 10, 1040, 680}},    {0, 0, {0, 10, 1040, 680}},
    };
    for (const auto& c : cases) {
        const auto g = responsive_window_geometry(c.sw, c.sh);
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh));
        EXPECT_EQ(g.x, c.want.x);
        EXPECT_EQ(g.y, c.want.y);
        EXPECT_EQ(g.width, c.want.width);
        EXPECT_EQ(g.height, c.want.height);
        // The minimum size is the same for every screen, even one smaller than it, so the table
        // rows leave it out.
        EXPECT_EQ(g.min_width, 960);
        EXPECT_EQ(g.min_height, 620);
    }
    const auto f = fallback_window_geometry();
    EXPECT_EQ(f.width, 1180);
    EXPECT_EQ(f.height, 760);
}

TEST(WindowRules, WindowStaysInsideTheUsableArea) {
    struct Case {
        int sw, sh;                    // the screen
        int ax, ay, aw, ah;            // its usable area
        WindowGeometry want;
    };
    const Case cases[] = {
        // 1024 x 768: the rule asks for 1040 wide; the window keeps its close button.
        {1024, 768, 0, 0, 1024, 768, {0, 12, 1024, 682, 960, 620}},
        // A task bar of 40 at the bottom of 1024 x 700.
        {1024, 700, 0, 0, 1024, 660, {0, 0, 1024, 660, 960, 620}},
        // 800 x 600: even the minimum size gives way.
        {800, 600, 0, 0, 800, 600, {0, 0, 800, 600, 800, 600}},
        // A second screen to the right, task bar on the left.
        {1366, 768, 1440, 0, 1300, 768, {1440, 12, 1300, 682, 960, 620}},
        // Room enough: the rule's own geometry.
        {1366, 768, 0, 0, 1366, 728, {18, 12, 1330, 682, 960, 620}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " area " +
                     std::to_string(c.aw) + "x" + std::to_string(c.ah));
        // The sizing rule knows only a screen that starts at 0, so x is moved by the area's left
        // edge before fitting. On the second screen 18 becomes 1458; the width 1330 is then cut to
        // the 1300 available and x drops back to 1440. The rows all have a top edge of 0, so y
        // needs no such shift.
        WindowGeometry g = responsive_window_geometry(c.sw, c.sh);
        g.x += c.ax;
        g = fit_window_to_area(g, c.ax, c.ay, c.aw, c.ah);
        EXPECT_EQ(g.x, c.want.x);
        EXPECT_EQ(g.y, c.want.y);
        EXPECT_EQ(g.width, c.want.width);
        EXPECT_EQ(g.height, c.want.height);
        EXPECT_EQ(g.min_width, c.want.min_width);
        EXPECT_EQ(g.min_height, c.want.min_height);
    }
    // An area that cannot be measured changes nothing.
    const WindowGeometry f = fit_window_to_area(fallback_window_geometry(), 0, 0, 0, 0);
    EXPECT_EQ(f.width, 1180);
    EXPECT_EQ(f.height, 760);
}

// The fraction is dropped, not rounded, so 99.99 stays 99 and 100 appears only when it is reached.
// The huge and infinite values matter because converting a double that does not fit an int is
// undefined in C++; the range has to be applied before the conversion. NaN compares false with
// everything and must still end up as 0.
TEST(WindowRules, ProgressKeepsTheWholeNumberPartWithin0To100) {
    const std::pair<double, int> cases[] = {
        {150, 100},
        {-5, 0},
        {42.9, 42},
        {0, 0},
        {100, 100},
        {99.99, 99},
        {-0.5, 0},
        {1e300, 100},
        {-1e300, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 100},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(clamp_progress(in), want) << in;
}

// Anything that is not a digit only separates runs, so the 1 of "rc1" counts as a third element.
// Text without digits gives {0}, not an empty tuple, and a run too large for 64 bits stops at the
// maximum instead of wrapping round to a small number.
TEST(VersionTuple, TakesTheFirstFourDigitRuns) {
    EXPECT_EQ(version_tuple("2.4.48"), (VersionTuple{2, 4, 48}));
    EXPECT_EQ(version_tuple("v2.5-rc1"), (VersionTuple{2, 5, 1}));
    EXPECT_EQ(version_tuple("1.2.3.4.5.6"), (VersionTuple{1, 2, 3, 4}));
    EXPECT_EQ(version_tuple("beta"), (VersionTuple{0}));
    EXPECT_EQ(version_tuple(""), (VersionTuple{0}));
    EXPECT_EQ(version_tuple("007.10"), (VersionTuple{7, 10}));
    EXPECT_EQ(version_tuple("99999999999999999999999.1"),
              (VersionTuple{std::numeric_limits<std::uint64_t>::max(), 1}));
}

TEST(VersionTuple, NewerComparesElementByElement) {
    struct Case {
        const char* candidate;
        bool newer;
    };
    const Case cases[] = {
        {"2.5", true},     {"2.4.48.1", true}, {"2.4.49", true}, {"3", true},
        {"2.4.48", false}, {"2.4.47", false},  {"2.4", false},   {"beta", false},
        {"", false},       {"2.4.048", false}, {"v2.10", true},  {"1.99.99", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(version_is_newer(c.candidate, "2.4.48"), c.newer) << c.candidate;
    }
}

TEST(VersionReply, OffersOnlyANewerVersion) {
    const std::string dl = "https://dl.example.org/d/orvane";
    struct Case {
        const char* body;
        const char* version;  // nullptr: no offer
        const char* url;
    };
    // Version and url are trimmed, a bare number is accepted as a version, and a missing, empty or
    // unsuitable url falls back to the download page without losing the offer. The invalid byte
    // \xff is dropped, leaving "2.5"; its literal is split because the 5 would otherwise be read
    // as part of the hex escape. The javascript row needs the j delimiter, since its text contains
    // the )" that ends an ordinary raw string.
    const Case cases[] = {
        {R"({"version":"2.5","url":"https://x.example.org/new"})", "2.5",
         "https://x.example.org/new"},
        {R"({"version":" 2.4.49 ","url":""})", "2.4.49", "https://dl.example.org/d/orvane"},
        {R"({"version":"2.4.49"})", "2.4.49", "https://dl.example.org/d/orvane"},
        {R"({"version":"2.4.49","url":"  https://x.example.org/p  "})", "2.4.49",
         "https://x.example.org/p"},
        {R"({"version":3})", "3", "https://dl.example.org/d/orvane"},
        // Only web pages may be opened from a downloaded reply.
        {R"({"version":"2.5","url":"file:///etc/passwd"})", "2.5",
         "https://dl.example.org/d/orvane"},
        {R"j({"version":"2.5","url":"javascript:alert(1)"})j", "2.5",
         "https://dl.example.org/d/orvane"},
        {R"({"version":"2.5","url":42})", "2.5", "https://dl.example.org/d/orvane"},
        {"{\"version\":\"2.\xff"
         "5\"}",
         "2.5", "https://dl.example.org/d/orvane"},
        {R"({"version":"2.4.48"})", nullptr, nullptr},
        {R"({"version":"beta"})", nullptr, nullptr},
        {R"({"version":""})", nullptr, nullptr},
        {R"({"version":null})", nullptr, nullptr},
        {R"({"version":["2","9"]})", nullptr, nullptr},
        {R"({"version":{"major":9}})", nullptr, nullptr},
        {R"({"url":"https://x.example.org"})", nullptr, nullptr},
        {R"(["2.9"])", nullptr, nullptr},
        {"not json at all", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"{\"version\":\"9.9\"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto offer = read_version_reply(c.body, "2.4.48", dl);
        // Rows without an offer have a null url as well, so the loop must move on before the
        // comparisons below use it.
        if (c.version == nullptr) {
            EXPECT_FALSE(offer.has_value());
            continue;
        }
        ASSERT_TRUE(offer.has_value());
        EXPECT_EQ(offer->latest_version, c.version);
        EXPECT_EQ(offer->url, c.url);
    }
}

// A parser that calls itself for each bracket could run out of stack at this depth. Coming back at
// all is half of the test; the other half is that no offer results.
TEST(VersionReply, DeeplyNestedReplyIsRefusedWithoutCrash) {
    const std::string body = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_FALSE(read_version_reply(body, "2.4.48", "https://dl.example.org").has_value());
}

// Leaves the timeout and the certificate file at their defaults; tests that need others change the
// returned copy. Replies have to name something above 2.4.48 to be offered.
UpdateCheckSettings settings_for(const std::string& url) {
    UpdateCheckSettings s;
    s.version_file_url = url;
    s.running_version = "2.4.48";
    s.download_url = "https://dl.example.org/d/orvane";
    return s;
}

TEST(UpdateCheck, NewerVersionFromTheServerIsOffered) {
    test::LoopbackServer server(R"({"version":"2.5","url":""})");
    const auto offer = check_for_update(settings_for(server.url()));
    ASSERT_TRUE(offer.has_value());
    EXPECT_EQ(offer->latest_version, "2.5");
    EXPECT_EQ(offer->url, "https://dl.example.org/d/orvane");
    // The request names the running version, not the one on offer.
    EXPECT_EQ(server.user_agent(), "Orvane/2.4.48");
}

TEST(UpdateCheck, NothingIsOfferedForAnEqualOrUnreadableVersion) {
    const char* bodies[] = {R"({"version":"2.4.48"})", R"({"version":"beta"})", "<html>",
                            R"({"version":""})"};
    for (const char* body : bodies) {
        test::LoopbackServer server(body);
        EXPECT_FALSE(check_for_update(settings_for(server.url())).has_value()) << body;
        // Exactly one request shows that the refusal came from reading the reply, not from a
        // failed connection, and that a bad reply is not asked for again.
        EXPECT_EQ(server.requests(), 1);
    }
}

TEST(UpdateCheck, HttpErrorStatusIsNoOffer) {
    // The body alone would be a valid offer, so only the 404 can be the reason for refusing it.
    test::LoopbackServer server(R"({"version":"9.9"})", 404);
    EXPECT_FALSE(check_for_update(settings_for(server.url())).has_value());
}

TEST(UpdateCheck, HugeReplyIsCutOffAndIgnored) {
    // Complete, valid JSON with a newer version, so its size is the only thing that can rule it
    // out.
    std::string body = R"({"version":"9.9","pad":")" + std::string(200000, 'x') + "\"}";
    test::LoopbackServer server(body);
    EXPECT_FALSE(check_for_update(settings_for(server.url())).has_value());
}

TEST(UpdateCheck, SilentServerEndsWithinTheTimeout) {
    test::LoopbackServer server(R"({"version":"9.9"})", 200, milliseconds(5000));
    auto s = settings_for(server.url());
    s.timeout = milliseconds(300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(check_for_update(s).has_value());
    // The limit sits well above the 300 ms timeout to allow for a slow machine, yet below the
    // server's 5000 ms, so a client that waited for the reply would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(3000));
}

TEST(UpdateCheck, NoServerAndOtherSchemesAreNoOffer) {
    // A port that was just released has nobody listening.
    std::string closed_url;
    {
        // The inner scope destroys the server before the check runs; only its address is kept.
        test::LoopbackServer gone("{}");
        closed_url = gone.url();
    }
    EXPECT_FALSE(check_for_update(settings_for(closed_url)).has_value());
    EXPECT_FALSE(check_for_update(settings_for("file:///etc/hostname")).has_value());
    EXPECT_FALSE(check_for_update(settings_for("")).has_value());
}

// An https version file must not be taken from a plain http address, where
// anyone on the way could rewrite it.
TEST(UpdateCheck, RedirectThatDropsToHttpIsRefused) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ovn_tls_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const test::LoopbackCertificate cert(dir);
    const std::string newer = R"({"version":"2.5","url":""})";
    // All four servers hold the same newer version, so a missing offer can only come from the
    // route taken. Only the first two are given the certificate and speak https.
    test::RedirectServer tls(newer, &cert);
    test::RedirectServer tls_hop(newer, &cert);
    test::RedirectServer plain(newer);
    test::RedirectServer plain_hop(newer);
    struct Case {
        const char* name;
        std::string url;
        bool offered;
    };
    // Each "/moved" leads to the address set here, while "/version.json" gives the reply itself.
    // The longest route is plain_hop to tls "/moved" to plain "/version.json": it starts on http,
    // but must be refused once https would drop back to http.
    tls.redirect_to(plain.url("/version.json"));
    tls_hop.redirect_to(tls.url("/version.json"));
    plain_hop.redirect_to(tls.url("/moved"));
    plain.redirect_to(plain.url("/version.json"));
    const std::vector<Case> cases = {
        {"https", tls.url("/version.json"), true},
        {"https to https", tls_hop.url("/moved"), true},
        {"http to http", plain.url("/moved"), true},
        {"https to http", tls.url("/moved"), false},
        {"http to https to http", plain_hop.url("/moved"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = settings_for(c.url);
        s.ca_file = cert.cert.string();
        // Earlier rows have already reached this server, so the count is compared with its value
        // just before the check. plain_hop counts its own requests, so the first step of the last
        // row does not disturb it.
        const int plain_hits = plain.hits();
        const auto offer = check_for_update(s);
        EXPECT_EQ(offer.has_value(), c.offered);
        if (!c.offered) {
            // Refused before anything was asked of the http address.
            EXPECT_EQ(plain.hits(), plain_hits);
        }
    }
    // Without the test certificate trusted, the https address gives nothing.
    EXPECT_FALSE(check_for_update(settings_for(tls.url("/version.json"))).has_value());
    // The test uses only EXPECT checks, which do not return early, so a failed row still gets to
    // this clean-up.
    std::filesystem::remove_all(dir);
}

TEST(UpdateCheck, BuildSettingsPointBelowTheDownloadPage) {
    const auto s = default_update_check_settings();
    EXPECT_EQ(s.running_version, std::string(VERSION));
    EXPECT_EQ(s.timeout, milliseconds(6000));
    EXPECT_EQ(s.download_url, std::string(OVN_DOWNLOAD_URL));
    // The label is text for people to read and carries no scheme; the full address is the separate
    // OVN_DOWNLOAD_URL.
    EXPECT_EQ(std::string(OVN_DOWNLOAD_LABEL).find("://"), std::string::npos);
}

TEST(SupportInfo, LinesInOrderWithCrLf) {
    std::string website(OVN_WEBSITE_LABEL);
    for (auto& ch : website)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string want =
        std::string(APP) + " - Support Contact\r\n\r\n" + std::string(OVN_CONTACT_NAME) + "\r\n" +
        "Mobile / WhatsApp: " + std::string(OVN_CONTACT_MOBILE) + "\r\n" +
        "Email: " + std::string(OVN_CONTACT_EMAIL) + "\r\n" + "Website: " + website + "\r\n" +
        "All Tender List: " + std::string(OVN_TENDER_MONITOR_LABEL) + "\r\n" +
        "Download Latest Version: " + std::string(OVN_DOWNLOAD_LABEL) + "\r\n" +
        "Version: " + std::string(VERSION) + "   Build: " + std::string(BUILD_STAMP) + "\r\n";
    EXPECT_EQ(support_info_text(), want);
    // The text above is built from the same constants as the function's result and would follow a
    // wrong name. This check fixes the first line literally; rfind with position 0 matches only at
    // the start.
    EXPECT_EQ(support_info_text().rfind("Orvane By OVN - Support Contact\r\n", 0), 0u);
}

TEST(Settings, TitleAndLinks) {
    EXPECT_EQ(window_title(), "Orvane By OVN v" + std::string(VERSION));
    EXPECT_EQ(without_scheme("https://a.example.org/d/x"), "a.example.org/d/x");
    EXPECT_EQ(without_scheme("plain"), "plain");
    // Only the digits of the phone number are kept: the plus sign and the spaces go.
    EXPECT_EQ(messaging_link("+91 98765 43210"), "https://wa.me/919876543210");
    EXPECT_EQ(mail_link("a@example.org"), "mailto:a@example.org");
}

// Remembers one environment variable and restores it when the scope ends, also when an ASSERT
// leaves the test early. It must be created before the test changes the variable, or it would save
// the changed value.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        // The value is copied, because the pointer from getenv may no longer be valid after a
        // later setenv.
        if (const char* v = std::getenv(name))
            old_ = v;
    }
    ~EnvGuard() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Not copied, so the name must outlive the guard; the callers pass string literals.
    const char* name_;
    // Empty means the variable was not set at all, which differs from being set to an empty string
    // and is restored with unsetenv.
    std::optional<std::string> old_;
};

TEST(Startup, CreatesTheSignaturesFolderAndFindsTheAssets) {
    EnvGuard pd("PROGRAMDATA"), la("LOCALAPPDATA"), ad("OVN_ASSET_DIR");
    const auto base =
        std::filesystem::temp_directory_path() / ("ovn-shell-start-" + std::to_string(::getpid()));
    // Clears anything left under the same process id, so that the folder found later was made by
    // this call.
    std::filesystem::remove_all(base);
    ::setenv("PROGRAMDATA", base.c_str(), 1);
    ::unsetenv("OVN_ASSET_DIR");
    const auto f = prepare_app_folders("/opt/orvane");
    EXPECT_EQ(f.data_root, base / "OVN" / "Orvane Suite" / "Data");
    EXPECT_TRUE(std::filesystem::is_directory(f.sign_dir));
    EXPECT_EQ(f.sign_dir, f.data_root / "signatures");
    EXPECT_EQ(f.asset_dir, std::filesystem::path("/opt/orvane/assets"));
    // Running again over the existing folder is fine.
    EXPECT_NO_THROW(prepare_app_folders("/opt/orvane"));

    ::setenv("OVN_ASSET_DIR", "/pkg/assets", 1);
    // The variable's value is used as it stands, with no "assets" added, and takes precedence over
    // the folder beside the program.
    EXPECT_EQ(prepare_app_folders("/opt/orvane").asset_dir, std::filesystem::path("/pkg/assets"));
    std::filesystem::remove_all(base);
}

TEST(Startup, DataFolderThatCannotBeCreatedThrows) {
    EnvGuard pd("PROGRAMDATA");
    const auto base =
        std::filesystem::temp_directory_path() / ("ovn-shell-block-" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // call. Folders cannot be created below a plain file whatever rights the user has, so the
    // failure also occurs when the tests run as root.
    std::ofstream(base / "OVN") << "a file where a folder should be";
    ::setenv("PROGRAMDATA", base.c_str(), 1);
    EXPECT_THROW(prepare_app_folders("."), std::filesystem::filesystem_error);
    std::filesystem::remove_all(base);
}

TEST(Startup, PrivateRuntimeIsNotHandedToProgramsWeStart) {
    EnvGuard lib("LD_LIBRARY_PATH");
    EnvGuard plugins("QT_PLUGIN_PATH");
    struct Case {
        const char* lib;
        const char* plugins;
        bool removed;
    };
    // Only values inside the runtime folder go; a user's own setting stays.
    const Case cases[] = {
        {"/pkg/runtime", "/pkg/runtime/plugins", true},
        {"/usr/local/lib", "/pkg/runtime/plugins", true},
        {"/usr/local/lib", "/opt/qt/plugins", false},
        {"/pkg/runtime_other", nullptr, false},
    };
    for (const auto& c : cases) {
        ::setenv("LD_LIBRARY_PATH", c.lib, 1);
        if (c.plugins != nullptr)
            ::setenv("QT_PLUGIN_PATH", c.plugins, 1);
        else
            ::unsetenv("QT_PLUGIN_PATH");
        EXPECT_EQ(forget_private_runtime("/pkg/runtime"), c.removed) << c.lib;
        // Inside means the folder itself or a path that continues with a slash; the slash is what
        // tells "/pkg/runtime/plugins" from "/pkg/runtime_other".
        const bool lib_inside = std::string(c.lib).rfind("/pkg/runtime/", 0) == 0 ||
                                std::string(c.lib) == "/pkg/runtime";
        EXPECT_EQ(std::getenv("LD_LIBRARY_PATH") == nullptr, lib_inside) << c.lib;
        // The plugin path should survive in one row only: the others either point into the runtime
        // or never set it.
        EXPECT_EQ(std::getenv("QT_PLUGIN_PATH") != nullptr,
                  c.plugins != nullptr && std::string(c.plugins) == "/opt/qt/plugins")
            << c.lib;
    }
    // LD_LIBRARY_PATH still holds "/pkg/runtime_other" from the last row. An empty folder name
    // followed by a slash would match any absolute path, so it has to count as no runtime at all.
    EXPECT_FALSE(forget_private_runtime(""));
}

TEST(SelfTest, MuPdfMakesAOnePageDocument) {
    const std::string result = run_pdf_self_test();
    // Only this phrase is required, so the rest of the message may change freely.
    EXPECT_NE(result.find("one-page PDF"), std::string::npos);
}

}  // namespace
}  // namespace ovn::shell
