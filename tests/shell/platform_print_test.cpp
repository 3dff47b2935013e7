/*
 * Checks that print_file tries its commands in order and that the first one able to start settles
 * the result, even when it fails. Small shell scripts act as print clients, and a copy in the
 * spool folder shows that the file really reached one.
 */
#include "app/shell/platform_print.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ovn::shell {
namespace {

namespace fs = std::filesystem;

class PlatformPrint : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ovn_print_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "spool");
        std::ofstream(dir_ / "table.pdf") << "%PDF-1.7\n";
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// The client gets the file path as its last argument, which a script run by "sh -c" sees as $0.
TEST_F(PlatformPrint, FirstClientThatStartsDecides) {
    // A stand-in client that queues the file by copying it into a spool folder.
    const std::vector<std::string> spooler = {"sh", "-c",
                                              "cp \"$0\" \"" + (dir_ / "spool").string() + "/\""};
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> commands;
        bool printed;
        bool spooled;
    };
    const std::vector<Case> cases = {
        {"the client queues the file", {spooler}, true, true},
        {"a missing client is passed over", {{"/nonexistent/lp"}, spooler}, true, true},
        {"a client that refuses ends the attempt", {{"false"}, spooler}, false, false},
        {"no client at all", {{"/nonexistent/lp"}, {"/nonexistent/lpr"}}, false, false},
        {"nothing to run", {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy left by an earlier case would otherwise pass for a new one.
        fs::remove(dir_ / "spool" / "table.pdf");
        EXPECT_EQ(print_file(dir_ / "table.pdf", c.commands), c.printed);
        EXPECT_EQ(fs::exists(dir_ / "spool" / "table.pdf"), c.spooled);
    }
}

TEST_F(PlatformPrint, RelativePathsReachTheClientWhole) {
    // A file whose name begins with "-" is not read as an option.
    std::ofstream(dir_ / "-n.pdf") << "%PDF-1.7\n";
    // The working directory belongs to the whole process, so it is put back before the result is
    // checked.
    const fs::path old = fs::current_path();
    fs::current_path(dir_);
    // The script succeeds only for an existing file given by absolute path, so a bare "-n.pdf"
    // would fail.
    const bool printed = print_file(
        "-n.pdf", {{"sh", "-c", "test -f \"$0\" && case \"$0\" in /*) exit 0;; esac; exit 1"}});
    fs::current_path(old);
    EXPECT_TRUE(printed);
}

TEST(PlatformPrintDefaults, CupsClients) {
    EXPECT_EQ(default_print_commands(), (std::vector<std::vector<std::string>>{{"lp"}, {"lpr"}}));
}

}  // namespace
}  // namespace ovn::shell
