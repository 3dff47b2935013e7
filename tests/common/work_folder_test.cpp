/*
 * Checks the private work folder of a process, the clean-up of what ended runs left behind, and
 * the atomic file writer's handling of its working name. The tests use the real file system, with
 * links, permissions, changed file times and forked children, inside fresh folders under one
 * temporary root. The clean-up tests plant entries that must go beside near misses that must stay,
 * and check both the returned count and what is left on disk.
 */
#include "app/common/work_folder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/common/atomic_file.h"
#include "tests/common/temp_folders.h"

namespace ovn {
namespace {

namespace fs = std::filesystem;

// Each call empties the folder of that name, so a test that needs two folders at once must use two
// names.
fs::path folder(const std::string& name) { return testing::fresh_temp_folder("common", name); }

unsigned mode_of(const fs::path& p) {
    // lstat looks at a link itself, not at its target. The mask keeps the set-id and sticky bits
    // too, so a comparison with 0700 also rules those out.
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// A process id that no process has: one of a child that has been reaped.
pid_t ended_pid() {
    // The child leaves through quick_exit, which skips the destructors of statics copied from this
    // process, among them the one that removes the temporary root.
    const pid_t child = ::fork();
    if (child == 0)
        std::quick_exit(0);
    // Until it is waited for, an ended child still holds its process id as a zombie.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(WorkFolder, IsPrivateAndTheSameForTheWholeProcess) {
    const fs::path a = private_work_folder();
    EXPECT_EQ(private_work_folder(), a);
    EXPECT_EQ(mode_of(a), 0700u);
    EXPECT_TRUE(a.filename().string().starts_with("orvane-work-" + std::to_string(::getpid()) + "-"));
    const fs::path sub = private_work_subfolder("OVN_Orvane_Receipts");
    EXPECT_EQ(sub.parent_path(), a);
    EXPECT_EQ(mode_of(sub), 0700u);
}

TEST(WorkFolder, ParentIsTheRuntimeFolderOnlyWhenItIsClosedToOthers) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied because the pointer from getenv may no longer hold the old value once setenv has
    // changed the variable.
    const std::string keep = saved ? saved : "";
    const fs::path run = folder("runtime");
    fs::permissions(run, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    EXPECT_EQ(private_work_parent(), run);
    // Another user could write into it: not used.
    fs::permissions(run, fs::perms::all);
    EXPECT_NE(private_work_parent(), run);
    // A variable that was not set before is unset again, not left empty, so later tests see the
    // same environment.
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(WorkFolder, FolderOfASecondProcessIsItsOwnAndGoesWithIt) {
    // Asked for before the fork, so that the child inherits a process state in which a work folder
    // already exists.
    const fs::path mine = private_work_folder();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // Stays 1 unless the folder was made, the file written and the whole path sent, so an
        // exception also reaches the parent as a failure.
        int rc = 1;
        try {
            // The child starts with the parent's memory: it must still get a folder of its own.
            const fs::path theirs = private_work_folder();
            write_file_atomically(theirs / "OVN_SIG_0000000000000000.png", "picture");
            const std::string text = theirs.string();
            rc = ::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
        } catch (...) {
        }
        ::close(fds[1]);
        std::exit(rc);  // an ordinary end: the folder is removed
    }
    ::close(fds[1]);
    std::string theirs;
    char buf[512];
    // read returns 0 only when no write end is open any more, which is why the parent closes its
    // own copy before this loop.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        theirs.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    // The folder goes when the child exits, so its absence can be checked only after this wait.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(fs::path(theirs), mine);
    EXPECT_FALSE(fs::exists(theirs)) << "removed when that process ended";
    EXPECT_TRUE(fs::is_directory(mine));
}

TEST(WorkFolder, FoldersOfEndedRunsAreRemovedOthersStay) {
    const fs::path parent = folder("stale");
    const fs::path victim = folder("stale_victim");
    std::ofstream(victim / "keep.txt") << "mine";
    const std::string dead = "orvane-work-" + std::to_string(ended_pid()) + "-";
    const fs::path stale = parent / (dead + "a1b2c3");
    fs::create_directories(stale / "OVN_Orvane_Receipts");
    std::ofstream(stale / "OVN_Orvane_Receipts" / "x_emd_receipt.pdf") << "%PDF";
    // The parent process is still running, and it is not this process, so the folder is kept
    // because its owner lives and not because it is our own.
    const fs::path alive = parent / ("orvane-work-" + std::to_string(::getppid()) + "-d4e5f6");
    fs::create_directories(alive);
    // The name alone would qualify for removal, as it carries an ended process id; being a link is
    // what must keep it and its target.
    const fs::path link = parent / (dead + "link00");
    fs::create_directory_symlink(victim, link);
    const fs::path foreign = parent / "orvane-work-notapid";
    fs::create_directories(foreign);

    // Only the folder with the ended id counts, and it goes although it is not empty.
    EXPECT_EQ(remove_stale_work_folders(parent), 1);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(alive));
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(victim / "keep.txt"));
}

TEST(WorkFolder, LeftoversOfKilledRunsAreRemovedOnceStale) {
    const fs::path dir = folder("leftovers");
    const fs::path victim = folder("leftovers_victim");
    // Must be further back than STALE_LEFTOVER_AGE, or the stale entries would count as fresh.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(3);
    struct Entry {
        std::string name;
        bool folder;
        bool stale;
        bool removed;
    };
    // Removal needs both a leftover's name and enough age. The second row has the name but is
    // fresh; the last three are old, but their names are not leftovers'.
    const Entry entries[] = {
        {".ovn_flatten_0a1b2c3d", true, true, true},
        {".ovn_flatten_4e5f6a7b", true, false, false},  // a run at work now
        {"SATNA_A_FINAL_TECHNICAL_BID.pdf.source.tmp.pdf", false, true, true},
        {"SATNA_A_FINAL_TECHNICAL_BID.pdf.flattening.tmp", false, true, true},
        {".SATNA_A_FINAL_TECHNICAL_BID.pdf.hq240.tmp.pdf", false, true, true},
        {"OVN_Profiles_Backup.ovnbackup.tmp", false, true, true},
        {"bidder_profiles.json.tmp", false, true, true},
        {"SATNA_A_FINAL_TECHNICAL_BID.pdf", false, true, false},  // a bid
        {"notes.tmp", false, true, false},
        {"OVN_Profiles_Backup.ovnbackup", false, true, false},
    };
    for (const Entry& e : entries) {
        const fs::path p = dir / e.name;
        if (e.folder) {
            fs::create_directories(p);
            std::ofstream(p / "flat_250_96.pdf") << "%PDF";
        } else {
            std::ofstream(p) << "x";
        }
        // Set last, because creating a file inside a folder renews the folder's own modification
        // time.
        if (e.stale)
            fs::last_write_time(p, old);
    }
    // A link under a leftover's name is never followed.
    std::ofstream(victim / "keep.txt") << "mine";
    fs::create_directory_symlink(victim, dir / ".ovn_flatten_99999999");

    // Six are one folder and five files; the planted link is not counted.
    EXPECT_EQ(remove_stale_leftovers(dir, is_program_leftover, STALE_LEFTOVER_AGE), 6);
    for (const Entry& e : entries)
        EXPECT_EQ(fs::exists(dir / e.name), !e.removed) << e.name;
    EXPECT_TRUE(fs::exists(victim / "keep.txt"));
}

TEST(AtomicFilePlanted, ALinkAtTheWorkingNameIsNotFollowed) {
    const fs::path dir = folder("planted_link");
    const fs::path victim = dir / "victim.txt";
    std::ofstream(victim) << "private";
    const fs::path target = dir / "OVN_SIG_1234.png";
    // The link sits at the target's name plus ".tmp". Opening that name for writing in the usual
    // way would go through the link and overwrite victim.txt.
    fs::create_symlink(victim, dir / "OVN_SIG_1234.png.tmp");
    write_file_atomically(target, "picture");
    EXPECT_EQ(read_whole_file(victim), "private");
    EXPECT_EQ(read_whole_file(target), "picture");
    EXPECT_FALSE(fs::exists(dir / "OVN_SIG_1234.png.tmp"));
}

TEST(AtomicFilePlanted, AReadOnlyLeftoverWorkingFileDoesNotStopTheWrite) {
    const fs::path dir = folder("planted_readonly");
    const fs::path target = dir / "store.json";
    std::ofstream(dir / "store.json.tmp") << "left by a killed run";
    // An ordinary user cannot open this file for writing, so the writer cannot simply truncate and
    // reuse it.
    fs::permissions(dir / "store.json.tmp", fs::perms::owner_read);
    write_file_atomically(target, "{}");
    EXPECT_EQ(read_whole_file(target), "{}");
}

}  // namespace
}  // namespace ovn
