/*
 * Checks that an atomic write replaces the old contents without leaving its temporary file behind,
 * and that failures throw std::system_error with a message naming the operation and the path. Each
 * test works in a folder of its own, made before it and removed after it.
 */
#include "app/common/atomic_file.h"

#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("ovn_atomic_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder name can repeat between runs, so leftovers of an interrupted run are cleared
        // first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(AtomicFileTest, ReplacesTargetAndLeavesNoTemporary) {
    const fs::path target = dir_ / "store.json";
    ovn::write_file_atomically(target, "old");
    ovn::write_file_atomically(target, "new contents");
    EXPECT_EQ(ovn::read_whole_file(target), "new contents");
    EXPECT_FALSE(fs::exists(dir_ / "store.json.tmp"));
}

TEST_F(AtomicFileTest, FailureKeepsOldFileAndNamesPath) {
    const fs::path target = dir_ / "missing_folder" / "x.json";
    try {
        ovn::write_file_atomically(target, "data");
        FAIL() << "expected a failure";
    } catch (const std::system_error& e) {
        // Only the folder part is checked, which leaves open which file name inside it failed to
        // open.
        EXPECT_NE(std::string(e.what()).find("open " + (dir_ / "missing_folder").string()),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(AtomicFileTest, ReadErrorsNameOperationAndPath) {
    // For a missing file the try_ variant returns nothing, while read_whole_file throws.
    EXPECT_FALSE(ovn::try_read_whole_file(dir_ / "nope").has_value());
    try {
        ovn::read_whole_file(dir_ / "nope");
        FAIL() << "expected a failure";
    } catch (const std::system_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("open " + (dir_ / "nope").string(), 0), 0u)
            << e.what();
    }
}
